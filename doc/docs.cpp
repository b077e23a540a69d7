// Writes the manual page or the bash completion from the option table that the scanner itself uses,
// so that neither can name an option the program does not accept, or miss one it does.
//   qor-docs manual | completion
#include "cli/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

using qor::OptionGroup;
using qor::OptionSpec;

// roff takes a backslash as an escape and a leading dot or quote as a request.
std::string roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

void option_entries(std::string& page, OptionGroup group)
{
    for (const OptionSpec& spec : qor::option_table()) {
        if (spec.group != group)
            continue;
        page += ".TP\n\\fB\\-\\-" + roff(spec.name) + "\\fR";
        if (qor::takes_value(spec))
            page += "=\\fI" + roff(spec.value_name) + "\\fR";
        page += "\n" + roff(spec.help) + "\n";
    }
}

std::string compatibility_names()
{
    std::string names;
    for (const OptionSpec& spec : qor::option_table()) {
        if (spec.group != OptionGroup::Compatibility)
            continue;
        if (!names.empty())
            names += ", ";
        names += "\\fB\\-\\-" + roff(spec.name) + "\\fR";
        if (qor::takes_value(spec))
            names += "=\\fI" + roff(spec.value_name) + "\\fR";
    }
    return names;
}

std::string manual()
{
    std::string page;
    page += R"(.TH QOR\-DIALOGS 1 "" "QOR" "User Commands"
.SH NAME
QOR\-dialogs \- show one dialog of the QOR application from a shell script
.SH SYNOPSIS
.B QOR\-dialogs
.I dialog
.RI [ options ]
.RI [ rows ...]
.SH DESCRIPTION
.B QOR\-dialogs
shows exactly one modal dialog, chosen by a dialog option, writes the user's answer to standard
output and reports how the dialog ended in its exit status. It takes on the look of the QOR
application: its settings, theme, colours, font and icons.
.PP
Options are long options only. A value follows in the same argument after "=" or as the next
argument, whatever that argument looks like. Options may come in any order; a later value replaces
an earlier one, except for the repeatable options. Every other argument is a row value for
\fB\-\-list\fR (other dialogs accept and ignore them); a single dash, or two dashes alone, are row
values too.
.SH DIALOGS
)";
    const std::pair<OptionGroup, const char*> sections[] = {
        {OptionGroup::Dialog, nullptr},
        {OptionGroup::Common, "COMMON OPTIONS"},
        {OptionGroup::Progress, "PROGRESS OPTIONS"},
        {OptionGroup::FileSelection, "FILE SELECTION OPTIONS"},
        {OptionGroup::Entry, "ENTRY OPTIONS"},
        {OptionGroup::List, "LIST OPTIONS"},
        {OptionGroup::Scale, "SCALE OPTIONS"},
        {OptionGroup::Help, "HELP OPTIONS"},
    };
    for (const auto& [group, heading] : sections) {
        if (heading != nullptr)
            page += std::string(".SH ") + heading + "\n";
        option_entries(page, group);
    }
    page +=
        ".SH COMPATIBILITY\nThese options are accepted so that existing scripts keep working, and have no "
        "effect: " +
        compatibility_names() + ". Those with a value still consume it.\n";
    page += R"(.SH PROGRESS INPUT
\fB\-\-progress\fR reads standard input line by line while the dialog is up:
.IP \(bu 2
A line of ASCII digits only sets the percentage ("42" shows 42%); values above 100 show 100%.
"42%", "66.7", "+5", "\-5" and lines with a leading blank are ignored; trailing blanks and
carriage returns are removed first.
.IP \(bu 2
A line that begins with "#" replaces the label with the rest of the line (blanks after the "#"
are skipped); markup and the escapes of \fB\-\-text\fR work as there. Without \fB\-\-text\fR there
is no label and these lines change nothing.
.IP \(bu 2
Every other line is ignored.
.PP
The dialog is finished by the first percentage of 100 or more, or by the end of input: then it
closes with status 0 under \fB\-\-auto\-close\fR, or enables OK. Under \fB\-\-pulsate\fR
percentage lines are ignored, so "100" does not finish a pulsating dialog: only the end of input
does.
.PP
A line reaches the dialog only when the program that writes it lets it go. Most programs hold back
what they write into a pipe until a block of it is full, so a filter between the job and the dialog
leaves the bar at 0% until the job ends unless it passes each line on at once: \fBsed \-u\fR,
\fBgrep \-\-line\-buffered\fR, or \fBstdbuf \-oL\fR before the filter (\fBtr\fR, \fBcut\fR).
Debian's \fBawk\fR, mawk, also reads its input a block at a time, so neither \fBstdbuf\fR nor
\fBfflush()\fR helps it: run it as \fBawk \-W interactive\fR.
.PP
Under \fB\-\-auto\-close\fR the dialog is gone once it is finished, and so is the reading end of
its pipe (after Cancel too). A program that then writes another line into the pipe is killed by
SIGPIPE: the shell reports 141, under \fBset \-o pipefail\fR as the status of the whole pipeline,
and under \fBset \-e\fR as well the script ends there without a word. A writer that may still print
once the bar is full ignores the signal and drops the lines that no longer reach the dialog
(\fBtrap '' PIPE\fR, then \fBprintf ... 2>/dev/null || true\fR); or it never prints 100 and lets the end
of its output finish the dialog.
.SH ANSWERS
An answer is one line on standard output, written and flushed before the program exits.
.TP
\fB\-\-entry\fR
the text of the field. An \fB\-\-entry\-text\fR that is not UTF\-8 is shown with replacement
characters; left as it was, it comes back byte for byte.
.TP
\fB\-\-scale\fR
the value as a whole number, truncated toward zero; the slider shows that number, and the arrow
and page keys move it by whole steps from there.
.TP
\fB\-\-file\-selection\fR
the chosen paths, absolute, joined by the separator. Every path begins with "/", so with the default
separator "|" each "|/" begins the next path: split there (and give each path after the first its
"/" back), and names that hold "|", blanks or newlines stay whole. Only a folder on the way whose
own name ends in "|" defeats the rule. A newline is no safe separator: a name may hold one. Note
that the shell's \fB$(...)\fR drops the newlines at the end of the answer, and with them those that
end the last name. Paths come back byte for byte; so does a \fB\-\-filename\fR given to
\fB\-\-save\fR whose name the user left as it was, even where it is not UTF\-8.
.TP
\fB\-\-list\fR
the picked rows joined by the separator; an empty line when nothing is picked. One separator joins
both the columns of a row (\fB\-\-print\-column\fR=ALL) and the rows, so the line does not show where
a row ends.
.PP
Message dialogs, questions and progress print nothing: the exit status is the answer.
.SH KEYS
In every dialog:
.TP
.B Escape
and the window's close button (or the window manager's close key) end the dialog with status 1, as
Cancel does: also under \fB\-\-no\-cancel\fR, and also once a progress dialog has finished. Where
a search in a list, the file chooser's location field or its question before replacing a file is
open, Escape closes that first.
.TP
.B Return
(and Enter on the keypad) presses the default button: OK, Yes in a question, Open or Save in a file
selection. When the focus is on another button, Return and Space press that one instead.
.TP
.BR Tab ", " Shift+Tab
move the focus between the dialog's own widget and its buttons.
.TP
.BI Alt+ letter
presses the button whose label has that letter underlined: Alt+Y and Alt+N in an English question.
The letters follow the language, and the underscore of \fB\-\-ok\-label\fR and \fB\-\-cancel\-label\fR.
.PP
Each dialog:
.TP
\fB\-\-info\fR, \fB\-\-warning\fR, \fB\-\-error\fR
Return or Space: OK (status 0).
.TP
\fB\-\-question\fR
The focus starts on Yes: Return or Space answers Yes (0). Left, Tab or Shift+Tab moves it to No,
where Return and Space answer No (1); Right moves it back. Y and N alone do nothing.
.TP
\fB\-\-entry\fR
The field has the focus, its text selected: typing replaces the text, an arrow key or End keeps it.
Return: OK with the text (0). Tab moves to Cancel, then to OK.
.TP
\fB\-\-scale\fR
Right and Down raise the value by one step, Left and Up lower it; Page Down raises it by ten steps,
Page Up lowers it; Home and End go to the ends of the range. Return: OK with the value (0).
.TP
\fB\-\-list\fR
The first row is selected; Up, Down, Page Up, Page Down, Home and End move the selection, and typing
the start of a row's text moves it to that row.
Return, Space or a double click: OK with the selected row (0). Under \fB\-\-multiple\fR no row is
selected at first: an arrow key selects one, Shift with an arrow key extends the selection, Ctrl
with an arrow key moves the cursor alone and Ctrl+Space adds or removes the row under it, Ctrl+A
selects every row; Return: OK with the selected rows; Space: OK with the row under the cursor alone.
.TP
\fB\-\-checklist\fR, \fB\-\-radiolist\fR
The arrow keys, Page Up, Page Down, Home and End move the cursor and change no box. Space ticks or
clears the box of the cursor's row (in a radio list: chooses that row). Return: OK with the boxes as
they stand (0); it ticks nothing itself.
.TP
\fB\-\-file\-selection\fR
GTK's file chooser, with its own keys. Return: Open or Save with the selected or typed name (0).
Ctrl+L opens a field for a path or name, and so does typing one.
.TP
\fB\-\-progress\fR
While the job runs, OK cannot be pressed and the focus is on Cancel: Return and Space press Cancel
(1, and SIGTERM under \fB\-\-auto\-kill\fR). Once the dialog is finished, Return presses OK (0).
Under \fB\-\-no\-cancel\fR Return and Space do nothing while the job runs; Escape and the close
button still end the dialog with 1.
.SH EXIT STATUS
.TP
.B 0
OK or Yes.
.TP
.B 1
Cancel, No, or the window was closed (also a file selection accepted with nothing chosen).
.TP
.B 5
The \fB\-\-timeout\fR ran out.
.TP
.B 255
An error: a bad command line, a list without usable columns, no display or a display that went
away while the dialog was up, an answer that could not be written. A message of one line starting with "QOR\-dialogs: " goes to standard error.
An argument or a value that the message quotes is shown on that one line: a newline as \en, a tab as \et,
a carriage return as \er, escape as \ee, any other control character and each byte that is not UTF\-8 as
\exHH (two hexadecimal digits), and the characters that end a line or turn the direction of the text as
\euHHHH; letters of every script, and a backslash, stand for themselves.
.PP
A dialog killed by a signal dies by that signal; the shell reports 128 plus its number.
.SH ENVIRONMENT
.TP
.B QOR_SETTINGS
The QOR settings directory. When it is unset or empty, the directory is the user's configuration
directory ("QOR" under \fI$XDG_CONFIG_HOME\fR, by default \fI~/.config/QOR\fR), or
\fI/usr/local/share/QOR/mysettings\fR when the installation is not multi\-user.
.TP
.BR DISPLAY ", " WAYLAND_DISPLAY ", " GDK_BACKEND
Where the dialog is shown; it runs on X11 and on Wayland.
.TP
.B DESKTOP_STARTUP_ID
The startup id of the launcher that started the script (X11). A dialog that appears within about a second of
the launch is part of that start; an older id is spent: the launcher is told the start is complete, and the
dialog appears as a new window, on the workspace the user is on now and in front.
.TP
.BR LANGUAGE ", " LC_ALL ", " LC_MESSAGES ", " LANG
The language of the dialogs' own titles and button labels. What a script reads is the same in every
language: the answers, the exit statuses, the messages on standard error, the usage text, and the
texts given with \fB\-\-title\fR, \fB\-\-text\fR, \fB\-\-ok\-label\fR and \fB\-\-cancel\-label\fR.
When the C library cannot load the locale they name and the language has translations, one line on
standard error says that the dialog is shown in English.
.TP
.B QOR_TOOLKIT_MESSAGES
When set and not empty, the warnings of the libraries the dialog is built on (GTK, GDK, GLib, Pango,
Fontconfig, the accessibility bridge) reach standard error too, for finding faults, and so does what the
environment asks them to print (\fBG_MESSAGES_DEBUG\fR, \fBFC_DEBUG\fR); otherwise standard error
carries only the program's own lines. Standard output carries only the answer either way.
.SH FILES
.TP
.I /usr/local/share/QOR/options
The installation's settings, read first.
.TP
.I options
in the settings directory: the user's settings, read second; their values win. Of either file only
the whole lines within its first MiB are read; the rest counts as absent.
.TP
.I /usr/local/share/QOR/themes/
The theme stylesheets (\fINAME\fR.css) and the shared stylesheet \fI_QOR.css\fR.
.TP
.I /usr/local/share/QOR/images/
The logos shown as window icons.
.SH LIMITS
.IP \(bu 2
List rows come only from the command line, so the system's limit on the length of the arguments
bounds the size of a list (with the usual 8 MiB stack, some 64,000 rows of two short columns).
.IP \(bu 2
A row value cannot begin with "\-\-" (it would be taken as an option).
.IP \(bu 2
The entry field holds at most 65534 bytes of UTF\-8; a longer \fB\-\-entry\-text\fR ends the program
with status 255 before any window is shown. A byte that is not UTF\-8 is shown as a replacement
character, which takes 3 of those bytes: at most 21844 such bytes fit.
.IP \(bu 2
\fB\-\-auto\-kill\fR signals the process that started the dialog (the script), not the other
members of its pipeline; a script whose job runs in a pipeline should trap SIGTERM and stop it.
It signals nothing when that process has already exited, and never a process that is no longer the
dialog's parent, process 1, or a process of another session (a service manager or subreaper that
adopted the dialog when its script ended).
.IP \(bu 2
The separator is taken literally: for a newline pass a real newline ($'\en' in bash), not a
backslash and n.
.IP \(bu 2
Percentage lines must be bare digits: "42%" and "66.7" are ignored.
.IP \(bu 2
A text that would make the dialog taller than the work area of its monitor, or wider under
\fB\-\-no\-wrap\fR, is shown in a scrolled area so that the dialog fits; a word longer than a line
breaks where it must. A progress dialog keeps its width when a label line is longer than it.
.IP \(bu 2
A text of more than 16384 characters is shown in a scrolled area however few lines it fills; of its
markup each paragraph shows the look of the first 1024 stretches, the rest plainly.
.IP \(bu 2
A button label, a column title or a list value of more lines than half the work area holds shows the
lines that it holds, the last one ending in an ellipsis; a filter name shows the lines that the file
chooser leaves of the work area, half of it at the most. A screen reader reads the label or title
whole, and the answer keeps the whole value.
.IP \(bu 2
Of the marks stacked on one letter (accents and the like) at most 32 in a row are shown, and of the
invisible characters among them that stand apart from the letter (directional marks, zero width spaces,
word joiners) two; answers keep them all.
.IP \(bu 2
On X11, keys that someone was typing into another window as the dialog appeared are not taken by the dialog
(nor do they press its buttons) until the keyboard has been quiet for about 0.7 seconds; with nobody typing,
keys act at once. On Wayland the compositor decides where the dialog appears, whether it comes to the front
and which window gets the keys.
.IP \(bu 2
A dialog is at least as wide as its title needs, with room for the window manager's buttons, unless that is
wider than the work area.
.IP \(bu 2
Texts, titles, labels and column values that are not valid UTF\-8 are shown with replacement
characters; answers keep their bytes.
.IP \(bu 2
Font sizes in markup beyond the 65535 pixels of the largest font are held at that size; the
settings' font size is held at 256 points.
.SH EXAMPLES
.nf
QOR\-dialogs \-\-question \-\-text "Delete <b>3</b> files?" && rm \-\- "$@"

name=$(QOR\-dialogs \-\-entry \-\-text "Name:") || exit

picked=$(QOR\-dialogs \-\-list \-\-checklist \-\-column Pick \-\-column Item \e
         TRUE apple FALSE pear)

( for i in 10 50 100; do echo "# step $i"; echo $i; sleep 1; done ) |
    QOR\-dialogs \-\-progress \-\-text "Working" \-\-auto\-close
.fi
)";
    return page;
}

std::string completion()
{
    std::string words;
    std::string value_options;
    for (const OptionSpec& spec : qor::option_table()) {
        const std::string option = "--" + std::string(spec.name);
        if (qor::takes_value(spec))
            value_options += (value_options.empty() ? "" : "|") + option;
        // Accepted so that old scripts keep working, but doing nothing: not worth offering.
        if (spec.group != OptionGroup::Compatibility)
            words += (words.empty() ? "" : " ") + option + (qor::takes_value(spec) ? "=" : "");
    }
    // Where "=" breaks words (bash's default), "--filename=/tm" reaches the function as the three words
    // "--filename", "=" and "/tm"; where it does not, as one word whose value must keep its "--filename=".
    return "# bash completion for QOR-dialogs, generated from its option table\n"
           "_qor_dialogs()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option= prefix=\n"
           "    COMPREPLY=()\n"
           "    if [[ $cur == = ]]; then\n"
           "        option=$prev cur=\n"
           "    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then\n"
           "        option=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    elif [[ $cur == --*=* ]]; then\n"
           "        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
           "    else\n"
           "        case $prev in " +
           value_options +
           ") option=$prev ;; esac\n"
           "    fi\n"
           "    if [[ -n $option ]]; then\n"
           "        if [[ $option == --filename ]]; then\n"
           "            local IFS=$'\\n'\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "            [[ -n $prefix ]] && COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
           "        fi\n"
           "        return 0\n"
           "    fi\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           words +
           "\" -- \"$cur\"))\n"
           "        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -F _qor_dialogs QOR-dialogs\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view what = argc > 1 ? argv[1] : "";
    std::string text;
    if (what == "manual")
        text = manual();
    else if (what == "completion")
        text = completion();
    else {
        std::fprintf(stderr, "usage: qor-docs manual|completion\n");
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
