// Writes the manual page or the bash completion from the option table that the scanner itself uses,
// so that neither can name an option the program does not accept, or miss one it does.
//   qor-docs manual | completion
#include "cli/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace {

using qor::OptionGroup;
using qor::OptionSpec;

// roff takes a backslash as an escape and a leading dot or quote as a request.
std::string roff(std::string_view text)
{
    // Text from the option table goes through here before it enters the page; text that already
    // holds roff escapes must not, or its backslashes would be printed. Worked through: a\b-c
    // becomes a\eb\-c, and .css becomes \&.css.
    std::string out;
    for (const char c : text) {
        // Each character is translated once, on its way from text to out, so the backslash that an
        // escape adds is not escaped again. The dash is escaped because roff may set a bare one as
        // a typographic hyphen, which a reader cannot paste into a shell.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // \& prints nothing, yet it keeps the dot or quote from being the first character of the line.
    // Only the start of the whole text is guarded, so a line break inside the text must not be
    // followed by a dot or a quote. The test for empty comes first because front() on an empty
    // string is undefined.
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string bold_option(std::string_view name)
{
    // The table holds names without their two dashes, so these are added here, already escaped.
    // The name print-column gives \fB\-\-print\-column\fR. The closing \fR returns to the roman
    // font, so that what a caller appends, a comma or a value, is not bold.
    return "\\fB\\-\\-" + roff(name) + "\\fR";
}

// The dialog options, as the manual names them, of the dialogs in the set that `wanted` picks out.
std::string dialog_names(qor::DialogSet set, bool wanted)
{
    std::string names;
    for (const OptionSpec& spec : qor::option_table()) {
        // The type is tested before the target is read: std::get throws when the variant holds
        // something other than a DialogKind, and || stops at the first true. The last comparison
        // serves both questions: with wanted true a dialog outside the set is skipped, with wanted
        // false one inside it.
        if (spec.type != qor::OptionType::Dialog || set.has(std::get<qor::DialogKind>(spec.target)) != wanted)
            continue;
        names += (names.empty() ? "" : ", ") + bold_option(spec.name);
    }
    return names;
}

// The dialog whose own section a group is: none for the dialog options, the common, help and compatibility ones.
qor::DialogSet own_dialog(OptionGroup group)
{
    // readers_note and words_of both build on this answer, so a new section for a dialog needs its
    // case here. Without it, the manual would say of that section's options that the dialog itself
    // "also" reads them, and the completion would not put them first.
    switch (group) {
    case OptionGroup::Progress:
        return {qor::DialogKind::Progress};
    case OptionGroup::FileSelection:
        return {qor::DialogKind::FileSelection};
    case OptionGroup::Entry:
        return {qor::DialogKind::Entry};
    case OptionGroup::List:
        return {qor::DialogKind::List};
    case OptionGroup::Scale:
        return {qor::DialogKind::Scale};
    // The empty set takes nothing away in readers_note, so an option of such a group, common ones
    // apart, is noted with all the dialogs that read it; in words_of it never ranks as a dialog's
    // own.
    default:
        return {};
    }
}

// Said of an option that not every dialog of its section reads, from the table's readers: a common option
// that some dialogs ignore, or an option of one dialog that another reads as well.
std::string readers_note(const OptionSpec& spec)
{
    // No readers recorded means nothing to say. Without this exit a common option with an empty
    // set would be noted as not read by every dialog there is.
    if (spec.read_by.empty())
        return {};
    // For common options the note names the exceptions. If all dialogs but the progress one read
    // an option, the set differs from every(), and dialog_names with false gives the rest, printed
    // as " Not read by --progress." The blank in front and the dot at the end let option_entries
    // append the note straight to the help text.
    if (spec.group == OptionGroup::Common)
        return spec.read_by == qor::DialogSet::every() ? std::string()
                                                       : " Not read by " + dialog_names(spec.read_by, false) + ".";
    // Here the note names the additions. For an option of the entry section that the entry and the
    // scale dialog read, without() leaves the scale dialog and the note prints as " Also read by
    // --scale."; if only the entry dialog reads it, nothing is left and no note is written.
    const qor::DialogSet others = spec.read_by.without(own_dialog(spec.group));
    return others.empty() ? std::string() : " Also read by " + dialog_names(others, true) + ".";
}

// Appends one tagged paragraph for each option of the group, in the table's order. It writes no
// heading, so that manual() can put one before it or leave it out. A group without options appends
// nothing.
void option_entries(std::string& page, OptionGroup group)
{
    for (const OptionSpec& spec : qor::option_table()) {
        if (spec.group != group)
            continue;
        // .TP takes the next input line as the tag and what follows as the indented body. The
        // value's name must therefore stay on the line of the option, and the newline may be
        // written only after it.
        page += ".TP\n" + bold_option(spec.name);
        if (qor::takes_value(spec))
            page += "=\\fI" + roff(spec.value_name) + "\\fR";
        // Only the help text goes through roff(); it starts a line, which is where the guard for a
        // leading dot matters. The note from readers_note holds font escapes from bold_option
        // already, and a second pass would print them as text.
        page += "\n" + roff(spec.help) + readers_note(spec) + "\n";
    }
}

// Builds the names as one running list for a sentence, instead of a paragraph each, because these
// options have no effect to describe. A name that takes a value shows it, as the argument is still
// consumed.
std::string compatibility_names()
{
    std::string names;
    for (const OptionSpec& spec : qor::option_table()) {
        if (spec.group != OptionGroup::Compatibility)
            continue;
        if (!names.empty())
            names += ", ";
        names += bold_option(spec.name);
        if (qor::takes_value(spec))
            names += "=\\fI" + roff(spec.value_name) + "\\fR";
    }
    return names;
}

// After the common options: what --width or --height alone leaves to the dialog.
const char* const size_section = R"(.SH SIZE
\fB\-\-width\fR and \fB\-\-height\fR set the size the window opens at. Given alone, either sets that
side only, and the other is the size the dialog's content asks for: under \fB\-\-width\fR alone a list
is as tall as its header and about two rows, and the file chooser as tall as its panes ask for; under
\fB\-\-height\fR alone a list is as wide as its columns' texts, and the chooser as wide as its panes.
Only when neither is given do \fB\-\-list\fR (400 by 300 pixels) and \fB\-\-file\-selection\fR
(800 by 500) take a size of their own. \fB\-\-progress\fR is 400 pixels wide unless \fB\-\-width\fR
is given, and as tall as its content whatever \fB\-\-height\fR says. The other dialogs take the size
their content asks for.
)";

// After the list options: how the row values make rows.
const char* const rows_paragraph = R"(.PP
The row values fill the list a row at a time, one value for each \fB\-\-column\fR in turn; in a check
or radio list the first of them ticks the box. Values that do not fill a last row are left out,
without a word: five values in two columns make two rows. A row value cannot begin with "\-\-" (see
DESCRIPTION).
)";

// Puts the page together from top to bottom: fixed opening text, one part for each group in
// sections, the compatibility sentence, then fixed closing text. The option entries come from the
// option table; the fixed parts are typed by hand, and an option renamed in the table must be
// renamed there too.
std::string manual()
{
    std::string page;
    // In a raw string C++ leaves backslashes alone, so every escape is written as roff reads it:
    // \- for a dash, \e for a backslash. This text does not pass through roff(), hence a line must
    // not begin with a dot or a quote unless it is a request. The string ends at the first closing
    // parenthesis followed by a double quote, so that pair cannot occur in the text. .TH must stay
    // first, as the man macros expect the title before anything else.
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
.PP
Nothing ends the options: an argument that begins with "\-\-" and goes on is an option wherever it
stands, after two dashes alone as well. So no row value can begin with "\-\-": one whose name is
unknown ends the program with status 255 ("unknown option"), and one that names an option acts as
that option (a row "\-\-multiple" switches that option on). A value that begins otherwise,
with a blank say, is a row value, and the row shows it as it is.
.PP
A command line without a dialog option writes the usage text (the summary of \fB\-\-help\fR) to
standard error and ends with status 255; every other error is one line there (see EXIT STATUS).
.SH DIALOGS
)";
    // The order here is the order on the page. The dialog group has no heading of its own because
    // the opening text already ends with .SH DIALOGS. The compatibility group is absent since it
    // gets a sentence below. A new group needs a row here, otherwise its options do not reach the
    // manual.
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
        // size_section opens a section of its own, so it has to come after the last common option;
        // put before option_entries, its heading would take the common options under SIZE.
        if (group == OptionGroup::Common)
            page += size_section;
        // rows_paragraph stays inside the list section: its .PP ends the indentation of the last
        // .TP entry and returns to the margin. The next group brings its own .SH.
        if (group == OptionGroup::List)
            page += rows_paragraph;
    }
    page +=
        ".SH COMPATIBILITY\nThese options are accepted so that existing scripts keep working, and have no "
        "effect: " +
        compatibility_names() + ". Those with a value still consume it.\n";
    // The figures below are plain text: a changed limit, default size or exit status must be
    // changed here by hand. Some follow from others: with 65534 bytes in the entry field and 3
    // bytes for a replacement character, 21844 fit (65532 bytes) and one more would need 65535.
    // 141 is 128 plus 13, the number of SIGPIPE. Examples between .nf and .fi keep their line
    // breaks; \en prints as a backslash and an n.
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
its pipe; Cancel, Escape and the close button end it too. A program that then writes another line
into the pipe is killed by SIGPIPE: the shell reports 141, under \fBset \-o pipefail\fR as the status
of the whole pipeline unless a command to its right failed too. That is what stops a loop of the
script's own that writes a line before each step (see EXAMPLES): at Cancel it ends with its next line,
after the step in progress, and the pipeline's status is the dialog's 1. But a writer that still
writes once the bar is full, when the dialog has closed itself, dies the same way, and under
\fBset \-euo pipefail\fR the script ends there with 141 and no message. Such a writer ignores the
signal, so that a line nobody reads fails instead (\fBtrap '' PIPE\fR), stops at a failed line while
the bar is not full (\fBprintf ... || return\fR), and lets failed lines pass once it is full
(\fB|| true\fR); or it never writes 100 and lets the end of its output finish the dialog. The README
shows such a writer, and how to stop a job that runs beside the dialog, or behind a filter, at once.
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
With the mouse, a click on a box ticks or clears it (in a radio list: chooses that row), and a click on
a row's text only moves the cursor there. A double click answers what it points at: on a box it is
two clicks on that box, and the dialog stays open; on a row's text, in a radio list it chooses that
row and presses OK (0), in a check list it presses OK with the boxes as they stand (0).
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
away while the dialog was up, an answer that could not be written. A message of one line starting
with "QOR\-dialogs: " goes to standard error; a command line without a dialog option gets the usage
text there instead, several lines. An argument or a value that the message quotes is shown on that one
line: a newline as \en, a tab as \et, a carriage return as \er, escape as \ee, any other control
character and each byte that is not UTF\-8 as \exHH (two hexadecimal digits), and the characters that
end a line or turn the direction of the text as \euHHHH; letters of every script, and a backslash, stand
for themselves.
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
Where the dialog is shown; it runs on X11 and on Wayland. When the display cannot be opened, the one
line on standard error names it and says why: what the server gave as its reason for refusing the
connection (no cookie, or as many clients as it takes), no server answering there, or a name that
names no display.
.TP
.B DESKTOP_STARTUP_ID
The startup id of the launcher that started the script (X11). A dialog that appears within about a second of
the launch is part of that start; an older id is spent: the launcher is told the start is complete, and the
dialog appears as a new window, on the workspace the user is on now and in front. An id dated ahead of the
display's clock, or one that is not UTF\-8, is spent alike.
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
.SH SETTINGS FILE
The QOR application writes its settings; the dialogs read these keys of an \fIoptions\fR file and
leave every other key alone. An example:
.PP
.nf
[General]
Theme=Default
MultiUser=true

[GUI]
FontFamily=DejaVu Sans
FontSize=11

[Theme Colors]
Background=30;34;40
Foreground=220;220;220
Highlight=227;146;67
.fi
.IP \(bu 2
\fITheme\fR names a stylesheet \fINAME\fR.css in \fI/usr/local/share/QOR/themes/\fR, which then
sets the whole look, and the colours are not used; "Default", the default, names none.
.IP \(bu 2
A colour is red, green and blue, separated by ";" as in every list of a key file: "30,34,40" is a
single value that is not a number, and the colour stays as it was, without a word. The colours reach
the dialogs only through the installation's shared stylesheet
\fI/usr/local/share/QOR/themes/_QOR.css\fR, whose rules use them by the names QOR\-bg, QOR\-fg,
QOR\-hl and QOR\-dark (a shade of the background): without that file, or with a \fITheme\fR
stylesheet, they change nothing. The defaults are 72;72;72, 170;170;170 and 227;146;67.
.IP \(bu 2
\fIFontFamily\fR "default", the default, leaves the family to GTK; \fIFontSize\fR is in points
(default 10).
.IP \(bu 2
\fIMultiUser\fR=false in the installation's file puts the user's settings in
\fI/usr/local/share/QOR/mysettings\fR (unless \fBQOR_SETTINGS\fR names a directory).
.IP \(bu 2
A file is read in the order above, and the first fault ends it, keeping what came before: a file
without [General] gives nothing, one without [GUI] only its [General] keys (its colours are not read
either), and a \fIMultiUser\fR that is not true or false, or a \fIFontSize\fR that is not a whole
number, ends the reading there. A faulty colour keeps its own value and ends nothing. The user's file
is read after the installation's, and each value it holds wins.
.SH LIMITS
.IP \(bu 2
List rows come only from the command line, so the system's limit on the length of the arguments
bounds the size of a list (with the usual 8 MiB stack, some 64,000 rows of two short columns).
.IP \(bu 2
A row value cannot begin with "\-\-": it is taken as an option, and there is no way to mark the end
of the options (see DESCRIPTION).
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
Keys that someone was typing as the dialog appeared (into another window, or just before, whichever window
had the keyboard) are not taken by the dialog, nor do they press its buttons, until the keyboard has been
quiet for about 0.7 seconds; meanwhile the dialog shows its buttons insensitive, and clicking them does
nothing. With nobody typing, keys act at once. On Wayland a dialog sees only its own keys: a key pressed
within 0.7 seconds of the dialog getting the keyboard, or held down as it came, counts as typed for another
window; a person who reads the dialog and then answers is never held back. When the keys have been held
back and the dialog is not the active window, it asks once more to be put in front (X11); on Wayland the
compositor decides where the dialog appears and whether it comes to the front.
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
Each example stops at Cancel, at Escape and at the window's close button, also in a script that runs
under \fBset \-euo pipefail\fR: "&&" and "|| exit" skip what comes after the dialog, and the copying
loop's next line finds nobody reading, so that the shell ends the loop there (SIGPIPE), after the file
in progress, and the script ends with 1, the dialog's status. "$backup" stands for the folder that the
copies go to.
.PP
.nf
QOR\-dialogs \-\-question \-\-text "Delete <b>3</b> files?" && rm \-\- "$@"

name=$(QOR\-dialogs \-\-entry \-\-text "Name:") || exit

picked=$(QOR\-dialogs \-\-list \-\-checklist \-\-column Pick \-\-column Item \e
         TRUE apple FALSE pear) || exit

n=0
for f in "$@"; do
    echo "# Copying $f"; cp \-\- "$f" "$backup/"
    n=$((n + 1)); echo $((n * 100 / $#))
done | QOR\-dialogs \-\-progress \-\-text "Copying" \-\-auto\-close
.fi
)";
    return page;
}

// The form in which bash offers the option. The = at the end marks an option that takes a value,
// and the generated function looks for it: when the single word left ends in =, it asks bash not
// to add a blank, so that the value can be typed right behind.
std::string option_word(const OptionSpec& spec)
{
    return "--" + std::string(spec.name) + (qor::takes_value(spec) ? "=" : "");
}

// Joins with single blanks and leaves none at the ends. The script's compgen -W splits the
// finished string at blanks, so an option name must not contain one.
void add_word(std::string& words, const OptionSpec& spec)
{
    words += (words.empty() ? "" : " ") + option_word(spec);
}

// What a Tab offers before any dialog option: the dialog options first, then every other option that does
// something, in the order of the table.
std::string words_without_dialog()
{
    std::string words;
    // The table is walked twice rather than sorted, which puts the dialog options in front
    // wherever they stand and keeps the table's order within each part.
    for (const OptionSpec& spec : qor::option_table())
        if (spec.group == OptionGroup::Dialog)
            add_word(words, spec);
    for (const OptionSpec& spec : qor::option_table())
        if (spec.group != OptionGroup::Dialog && spec.group != OptionGroup::Compatibility)
            add_word(words, spec);
    return words;
}

// What a Tab offers after a dialog option: the options that dialog reads, those of its own section first,
// then those it shares with another dialog, then the common ones.
std::string words_of(qor::DialogKind kind)
{
    // Smaller comes first: 0 for the dialog's own section, 2 for the common options, 1 for what is
    // left. Common options never reach 0, as own_dialog gives the empty set for their group. For
    // the scale dialog an entry option that both dialogs read ranks 1, while for the entry dialog
    // the same option ranks 0.
    const auto rank = [kind](const OptionSpec& spec) {
        return own_dialog(spec.group).has(kind) ? 0 : spec.group == OptionGroup::Common ? 2 : 1;
    };
    std::string words;
    // One walk over the table for each rank: the words come out grouped, and within a rank in
    // table order. An option that this dialog does not read is left out in all three walks. The
    // generated function asks bash for nosort, so that this order is the one the user sees.
    for (const int wanted : {0, 1, 2})
        for (const OptionSpec& spec : qor::option_table())
            if (spec.read_by.has(kind) && rank(spec) == wanted)
                add_word(words, spec);
    return words;
}

// Returns a bash script: a function that fills COMPREPLY and the complete command that registers
// it. The loop over the table prepares three pieces of shell text, and the return statement sets
// them into the fixed body. The function first finds out whether the cursor stands on the value of
// an option; then it offers file names after --filename, ALL after --print-column and nothing
// after others. Otherwise it looks for the dialog option among the earlier words and offers the
// words of that dialog.
std::string completion()
{
    // A case pattern, names joined by |. The script uses it twice: to see that the word before the
    // cursor expects a value, and to step over values in the search for the dialog option. In
    // "--text --list" the second word is the value of the first; the step keeps it from being
    // taken for the dialog. The table must have at least one such option, as an empty pattern is a
    // syntax error in bash.
    std::string value_options;
    // One case branch for each dialog option, each setting words to a list worked out now, when
    // the script is generated; at Tab time bash only picks the branch.
    std::string dialog_cases;
    std::string dialog_options;
    for (const OptionSpec& spec : qor::option_table()) {
        const std::string option = "--" + std::string(spec.name);
        if (qor::takes_value(spec))
            value_options += (value_options.empty() ? "" : "|") + option;
        if (spec.type == qor::OptionType::Dialog) {
            dialog_options += (dialog_options.empty() ? "" : "|") + option;
            // The word list stands between double quotes in the script, so option names must be
            // free of characters that bash expands there, such as $.
            dialog_cases +=
                "    " + option + ") words=\"" + words_of(std::get<qor::DialogKind>(spec.target)) + "\" ;;\n";
        }
    }
    // Where "=" breaks words (bash's default), "--filename=/tm" reaches the function as the three words
    // "--filename", "=" and "/tm"; where it does not, as one word whose value must keep its "--filename=".
    return "# bash completion for QOR-dialogs, generated from its option table\n"
           "_qor_dialogs()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option= prefix=\n"
           "    local dialog= words= i\n"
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
           "        case $option in\n"
           "        --filename)\n"
           "            local IFS=$'\\n'\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
           "        --print-column)\n"
           "            COMPREPLY=($(compgen -W ALL -- \"$cur\")) ;;\n"
           "        esac\n"
           "        [[ -n $prefix ]] && COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
           "        return 0\n"
           "    fi\n"
           "    # The dialog option on the line, if any: the value of an option may look like one.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        if [[ ${COMP_WORDS[i+1]} == = ]]; then\n"
           "            ((i += 2))\n"
           "            continue\n"
           "        fi\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        " +
           dialog_options +
           ") dialog=${COMP_WORDS[i]} ;;\n"
           "        " +
           value_options +
           ") ((i++)) ;;\n"
           "        esac\n"
           "    done\n"
           "    case $dialog in\n" +
           dialog_cases + "    *) words=\"" + words_without_dialog() +
           "\" ;;\n"
           "    esac\n"
           "    if [[ -z $cur || $cur == -* ]]; then\n"
           "        compopt -o nosort 2>/dev/null\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -F _qor_dialogs QOR-dialogs\n";
}

}  // namespace

// Writes the chosen text to standard output, for a caller to redirect into a file. Exit status 0
// means that stdout took all the bytes, 1 that it took fewer, 2 that the argument was neither
// word.
int main(int argc, char** argv)
{
    const std::string_view what = argc > 1 ? argv[1] : "";
    std::string text;
    if (what == "manual")
        text = manual();
    else if (what == "completion")
        text = completion();
    else {
        // To standard error, so that the usage line cannot end up in the redirected output.
        std::fprintf(stderr, "usage: qor-docs manual|completion\n");
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
