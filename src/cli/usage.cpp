/*
 * Holds the help text as one constant, pieced together from adjacent literals that the compiler
 * joins, so each line needs its own \n.
 */
#include "cli/usage.h"

namespace qor {

// The header's extern declaration gives this const external linkage; without that include it would
// be private to this file. The view points at a literal, which lives as long as the process. The
// 255 in the last line is also the status display_watch.cpp exits with, so the two change
// together.
const std::string_view usage_text =
    "Usage: QOR-dialogs <dialog> [options] [rows...]\n"
    "\n"
    "Shows one dialog of the parent application and prints the answer. Dialogs:\n"
    "  --info | --warning | --error | --question   message dialogs\n"
    "  --progress        read percentages (\"NN\") and labels (\"# text\") on stdin\n"
    "  --file-selection  print the chosen path(s) to stdout\n"
    "  --entry           print the entered text to stdout\n"
    "  --list            print the selected row(s) to stdout\n"
    "  --scale           print the chosen value to stdout\n"
    "\n"
    "Common options: --title= --text= --width= --height= --ok-label=\n"
    "  --cancel-label= --timeout= --no-wrap --no-markup\n"
    "--progress:  --percentage= --pulsate --auto-close --auto-kill --no-cancel\n"
    "--file-selection:  --save --directory --multiple --separator= --filename=\n"
    "  --file-filter=\"Name | *.ext *.ext2\" (repeatable) --confirm-overwrite\n"
    "--entry:  --entry-text= --hide-text\n"
    "--list:  --column= (repeatable) --checklist --radiolist --multiple\n"
    "  --print-column=N|ALL --hide-column=N --hide-header --separator=\n"
    "--scale:  --value= --min-value= --max-value= --step=\n"
    "\n"
    "Exit status: 0 OK/yes, 1 cancel/no/closed, 5 timeout, 255 error.\n";

}  // namespace qor
