/*
 * Turns the program's arguments into a ScanResult, driven by one constant table that gives each
 * option's name, value type and the DialogOptions member it fills. The scan walks the arguments
 * from left to right, looks each "--" name up in the table and hands the entry to a dispatcher,
 * which reads a value if the type needs one and stores it; anything else becomes a list row.
 * Helpers that consume the following argument move the scan position through a shared reference.
 * Bad input, help and version leave the loop as internal exceptions, which the scan turns into an
 * outcome before returning.
 */
#include "cli/command_line.h"

#include <array>
#include <cerrno>
#include <climits>
#include <locale.h>
#include <type_traits>

namespace qor {
namespace {

using D = DialogOptions;

using G = OptionGroup;
using K = DialogKind;
using T = OptionType;

// Marks options that are not tied to particular dialogs. The scan does not consult these sets:
// "--info --entry-text x" is accepted and simply fills the field.
constexpr DialogSet none{};
// Bits 1 to 9, for Info up to Scale, which is 1022; bit 0 belongs to None and stays clear.
constexpr DialogSet all = DialogSet::every();
// The file chooser shows no text.
constexpr DialogSet with_text = all.without({K::FileSelection});
// The three messages have an OK button alone.
constexpr DialogSet with_cancel = all.without({K::Info, K::Warning, K::Error});
// One kind gives one bit: Progress has the value 5, so this set holds 1 << 5, or 32.
constexpr DialogSet progress{K::Progress};
constexpr DialogSet chooser{K::FileSelection};
constexpr DialogSet entry{K::Entry};
constexpr DialogSet list{K::List};
constexpr DialogSet scale{K::Scale};
// Two bits joined, 64 for FileSelection and 256 for List, giving 320, since these options serve
// both dialogs.
constexpr DialogSet choosers_and_lists{K::FileSelection, K::List};

// Each row's type and target have to agree, because the compiler does not check the pair. Flag
// needs a bool member and Dialog a DialogKind; a mismatch there makes std::get throw an exception
// that the scan does not catch. Text, Integer and Decimal need a member of their value type, or a
// vector of Glib::ustring or int for a repeatable option; any other target drops the value
// silently. The array's size follows from the rows, so adding an option means adding one row.
constexpr std::array option_specs{
    OptionSpec{
        "info", T::Dialog, DialogKind::Info, G::Dialog, none, {}, "Show an information message with an OK button."},
    OptionSpec{
        "warning", T::Dialog, DialogKind::Warning, G::Dialog, none, {}, "Show a warning message with an OK button."},
    OptionSpec{"error", T::Dialog, DialogKind::Error, G::Dialog, none, {}, "Show an error message with an OK button."},
    OptionSpec{"question",
               T::Dialog,
               DialogKind::Question,
               G::Dialog,
               none,
               {},
               "Ask a question with No and Yes buttons; the answer is the exit status."},
    OptionSpec{"progress",
               T::Dialog,
               DialogKind::Progress,
               G::Dialog,
               none,
               {},
               "Show a progress bar driven by lines on standard input."},
    OptionSpec{"file-selection",
               T::Dialog,
               DialogKind::FileSelection,
               G::Dialog,
               none,
               {},
               "Let the user choose files or folders; prints the chosen paths."},
    OptionSpec{"entry", T::Dialog, DialogKind::Entry, G::Dialog, none, {}, "Ask for a line of text; prints it."},
    OptionSpec{"list",
               T::Dialog,
               DialogKind::List,
               G::Dialog,
               none,
               {},
               "Show the row values in a list; prints the picked rows."},
    OptionSpec{"scale", T::Dialog, DialogKind::Scale, G::Dialog, none, {}, "Ask for a number on a slider; prints it."},

    OptionSpec{"help", T::Usage, {}, G::Help, none, {}, "Print the usage text and exit with status 0."},
    OptionSpec{"usage", T::Usage, {}, G::Help, none, {}, "The same as --help."},
    OptionSpec{"help-all", T::Usage, {}, G::Help, none, {}, "The same as --help."},
    OptionSpec{"version", T::Version, {}, G::Help, none, {}, "Print the program name and exit with status 0."},

    OptionSpec{"title", T::Text, &D::title, G::Common, all, "TEXT", "Window title; each dialog has its own default."},
    OptionSpec{"text", T::Text, &D::text, G::Common, with_text, "TEXT",
               "The message or the label above the dialog's own widget; Pango markup when it parses, with the "
               "escapes \\n, \\t and \\\\, which apply under --no-markup too: a backslash meant as such is "
               "written twice."},
    OptionSpec{"ok-label", T::Text, &D::ok_label, G::Common, all, "LABEL",
               "Label of the OK button (Yes of a question); an underscore marks the access key."},
    OptionSpec{"cancel-label", T::Text, &D::cancel_label, G::Common, with_cancel, "LABEL",
               "Label of the Cancel button (No of a question)."},
    OptionSpec{"width", T::Integer, &D::width, G::Common, all, "PIXELS",
               "Default width of the window. Alone, it leaves the height to the dialog (see SIZE)."},
    OptionSpec{"height", T::Integer, &D::height, G::Common, all, "PIXELS",
               "Default height of the window. Alone, it leaves the width to the dialog (see SIZE)."},
    OptionSpec{"timeout", T::Integer, &D::timeout, G::Common, all, "SECONDS",
               "End the dialog with status 5 after this many seconds; 0 or less means never (the default)."},
    OptionSpec{"no-wrap", T::Flag, &D::no_wrap, G::Common, with_text, {}, "Do not wrap the text."},
    OptionSpec{
        "no-markup", T::Flag, &D::no_markup, G::Common, with_text, {}, "Show the text as plain text, never as markup."},

    OptionSpec{"percentage", T::Integer, &D::percentage, G::Progress, progress, "N", "Initial percentage (default 0)."},
    OptionSpec{"pulsate",
               T::Flag,
               &D::pulsate,
               G::Progress,
               progress,
               {},
               "Pulse the bar instead of showing a percentage; only the end of input finishes the dialog."},
    OptionSpec{"auto-close",
               T::Flag,
               &D::auto_close,
               G::Progress,
               progress,
               {},
               "Close the dialog with status 0 as soon as it is finished."},
    OptionSpec{"auto-kill",
               T::Flag,
               &D::auto_kill,
               G::Progress,
               progress,
               {},
               "When the dialog is cancelled or closed, send SIGTERM to the process that started it."},
    OptionSpec{"no-cancel", T::Flag, &D::no_cancel, G::Progress, progress, {}, "Show no Cancel button."},

    OptionSpec{"save", T::Flag, &D::save, G::FileSelection, chooser, {}, "Choose a name to save to."},
    OptionSpec{"directory", T::Flag, &D::directory, G::FileSelection, chooser, {}, "Choose folders instead of files."},
    OptionSpec{"multiple",
               T::Flag,
               &D::multiple,
               G::FileSelection,
               choosers_and_lists,
               {},
               "Let several files (not with --save) or several rows of a plain list be chosen."},
    OptionSpec{"separator", T::Text, &D::separator, G::FileSelection, choosers_and_lists, "TEXT",
               "Joins the values of the answer, taken literally (default \"|\")."},
    OptionSpec{"filename", T::Text, &D::filename, G::FileSelection, chooser, "PATH",
               "The folder, file or save name to start with; relative to the working directory. Without it, "
               "saving starts in the working directory, and opening where GTK's setting startup-mode of "
               "org.gtk.Settings.FileChooser says: by default in the recent files, with the working directory "
               "among the places beside them."},
    OptionSpec{"file-filter", T::Text, &D::file_filters, G::FileSelection, chooser, "NAME | PATTERNS",
               "A name filter such as \"Images | *.png *.jpg\"; repeatable, the first is in force at start. A "
               "value without \"|\", or without patterns after it, is a name alone: that filter shows every "
               "file."},
    OptionSpec{"confirm-overwrite",
               T::Flag,
               &D::confirm_overwrite,
               G::FileSelection,
               chooser,
               {},
               "Ask before an existing file is chosen for saving."},

    OptionSpec{"entry-text", T::Text, &D::entry_text, G::Entry, entry, "TEXT",
               "Initial text of the field, taken literally."},
    OptionSpec{"hide-text",
               T::Flag,
               &D::hide_text,
               G::Entry,
               entry,
               {},
               "Hide what is typed on screen (the answer is printed all the same)."},

    OptionSpec{"column", T::Text, &D::columns, G::List, list, "TITLE",
               "A column of the list; repeatable, at least one is needed."},
    OptionSpec{"checklist",
               T::Flag,
               &D::checklist,
               G::List,
               list,
               {},
               "The first column holds check boxes, ticked where the row value is TRUE, true or 1."},
    OptionSpec{"radiolist",
               T::Flag,
               &D::radiolist,
               G::List,
               list,
               {},
               "The first column holds radio buttons; only one row can be active."},
    OptionSpec{"hide-header", T::Flag, &D::hide_header, G::List, list, {}, "Do not show the column titles."},
    OptionSpec{"print-column", T::PrintColumn, &D::print_column, G::List, list, "N|ALL",
               "Which column of each picked row is printed; ALL prints every text column. Default 1, or 2 in a "
               "check or radio list. A column past the last prints an empty value for each picked row, with "
               "status 0."},
    OptionSpec{"hide-column", T::Integer, &D::hide_columns, G::List, list, "N",
               "Hide column N from view (it can still be printed); repeatable."},

    OptionSpec{"value", T::Decimal, &D::value, G::Scale, scale, "NUMBER", "Starting value (default 0)."},
    OptionSpec{"min-value", T::Decimal, &D::min_value, G::Scale, scale, "NUMBER",
               "Lower end of the range (default 0)."},
    OptionSpec{"max-value", T::Decimal, &D::max_value, G::Scale, scale, "NUMBER",
               "Upper end of the range (default 100)."},
    OptionSpec{"step", T::Decimal, &D::step, G::Scale, scale, "NUMBER",
               "Step of the arrow keys (default 1; they move at least 1); Page Up and Page Down move ten steps."},

    OptionSpec{"no-selection", T::IgnoredFlag, {}, G::Compatibility, none, {}, {}},
    OptionSpec{"ellipsize", T::IgnoredFlag, {}, G::Compatibility, none, {}, {}},
    OptionSpec{"modal", T::IgnoredFlag, {}, G::Compatibility, none, {}, {}},
    OptionSpec{"window-icon", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"icon-name", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"icon", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"display", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"class", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"name", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"attach", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
    OptionSpec{"width-chars", T::IgnoredValue, {}, G::Compatibility, none, "VALUE", {}},
};

// Thrown inside the scan only; scan_arguments turns it into an Error outcome.
struct CommandLineError {
    // Complete text for the user, naming the option or value at fault; it is moved out to
    // ScanResult::message as it stands.
    std::string message;
};

// Stops the scan at --help or --version.
struct EndOfScan {
    // Holds Usage or Version, the two outcomes that end the scan early without being errors.
    ScanResult::Outcome outcome;
};

// One option argument being handled: its name, any "=" value, and the shared scan position.
struct OptionArgument {
    // The name without its leading "--" and without any "=value" part; like the other views here
    // it borrows the caller's text and is only used while the scan runs.
    std::string_view name;
    bool has_value = false;
    std::string_view attached;
    std::span<const std::string_view> arguments;
    // Refers to the loop counter in scan_arguments, so advancing it here makes the loop skip the
    // argument that was taken as a value.
    std::size_t& position;
};

// Gives the option's value and consumes the next argument only when no "=" was present. Call it at
// most once for each option, since a second call would take yet another argument.
std::string take_value(const OptionArgument& option)
{
    // Tests the flag and not the text, so "--title=" gives an empty value instead of taking the
    // next argument.
    if (option.has_value)
        return std::string(option.attached);
    // Compares position + 1 because position still points at the option itself: with 3 arguments
    // and the option at index 2, nothing follows it.
    if (option.position + 1 >= option.arguments.size())
        throw CommandLineError{"option --" + std::string(option.name) + " requires a value"};
    ++option.position;
    // The next argument is taken whatever it looks like: "--title --info" sets the title to
    // "--info" and chooses no dialog.
    return std::string(option.arguments[option.position]);
}

// Being marked as never returning, it lets the number readers go on after the call as if the value
// were good.
[[noreturn]] void invalid_number(const OptionArgument& option, const std::string& value)
{
    throw CommandLineError{"invalid number for --" + std::string(option.name) + ": " + value};
}

// Reads a whole decimal number. Leading blanks and a sign pass, as strtol allows them, but text
// after the digits is refused: for "12px" the end pointer stops at "p".
int take_int(const OptionArgument& option)
{
    const std::string value = take_value(option);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE from an
    // earlier call would make a good number look too large.
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // An empty value needs its own test: strtol then converts nothing and end points at the
    // terminating zero, which alone would pass as 0.
    if (value.empty() || *end != '\0')
        invalid_number(option, value);
    // A value that does not fit is refused rather than narrowed into some unrelated number.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        invalid_number(option, value);
    return static_cast<int>(number);
}

// Numbers on the command line always use "." whatever the user's locale, also when the toolkit has set it.
locale_t c_numeric_locale()
{
    // Created on the first call and kept for the life of the process, so later numbers reuse it.
    // Passing it to strtod_l leaves the locale of the process untouched.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// With the "C" locale "0.5" is read in full, while "0,5" stops at the comma and is refused, even
// for a user whose locale writes decimals that way.
double take_double(const OptionArgument& option)
{
    const std::string value = take_value(option);
    char* end = nullptr;
    const double number = strtod_l(value.c_str(), &end, c_numeric_locale());
    if (value.empty() || *end != '\0')
        invalid_number(option, value);
    return number;
}

// Returns 0 for every column, a value no number can produce because 0 and below are refused. Only
// "ALL" and "all" are recognised; "All" goes on to the number check and fails there.
int take_print_column(const OptionArgument& option)
{
    const std::string value = take_value(option);
    if (value == "ALL" || value == "all")
        return 0;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // All the ways to fail share one message, so "0", "-1", "2x", an empty value and a number
    // beyond INT_MAX are reported alike.
    if (value.empty() || *end != '\0' || errno == ERANGE || number <= 0 || number > INT_MAX)
        throw CommandLineError{"invalid value for --print-column: " + value};
    return static_cast<int>(number);
}

// Options without a value refuse an attached one, even an empty one: "--save=" is an error just
// like "--save=yes".
void reject_value(const OptionArgument& option)
{
    if (option.has_value)
        throw CommandLineError{"option --" + std::string(option.name) + " does not take a value"};
}

// Repeating the same dialog option is harmless, but "--info --error" fails at the second one,
// because the kind is already set and differs.
void set_dialog_kind(DialogOptions& options, DialogKind kind)
{
    if (options.kind != DialogKind::None && options.kind != kind)
        throw CommandLineError{"only one dialog type can be given"};
    options.kind = kind;
}

// Names must match exactly, with no abbreviations and in the same letter case. The result points
// into the constant table, so it stays valid for the whole run; nullptr means the name is unknown.
const OptionSpec* find_option(std::string_view name)
{
    for (const OptionSpec& spec : option_specs)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

// Writes a value through whichever member pointer the table row holds. The visitor is compiled for
// every alternative of the variant, and the constexpr tests keep only the assignment that fits
// Field. A plain member is overwritten, so "--width 200 --width 300" leaves 300, while a vector
// grows, so "--hide-column 2 --hide-column 3" leaves 2 and 3.
template <typename Field>
void store(DialogOptions& options, const OptionTarget& target, Field value)
{
    std::visit(
        [&](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, Field DialogOptions::*>)
                options.*member = std::move(value);
            else if constexpr (std::is_same_v<Member, std::vector<Field> DialogOptions::*>)
                (options.*member).push_back(std::move(value));
        },
        target);
}

// Carries out one recognised option. Each case has to call either take_value, directly or through
// a reader, or reject_value if an attached value is to be noticed; Usage and Version do neither,
// so "--help=x" still asks for the usage text.
void apply_option(DialogOptions& options, const OptionSpec& spec, const OptionArgument& option)
{
    switch (spec.type) {
    case OptionType::Dialog:
        reject_value(option);
        set_dialog_kind(options, std::get<DialogKind>(spec.target));
        break;
    case OptionType::Flag:
        reject_value(option);
        options.*std::get<bool DialogOptions::*>(spec.target) = true;
        break;
    case OptionType::Text:
        store<Glib::ustring>(options, spec.target, Glib::ustring(take_value(option)));
        break;
    case OptionType::Integer:
        store<int>(options, spec.target, take_int(option));
        break;
    case OptionType::Decimal:
        store<double>(options, spec.target, take_double(option));
        break;
    case OptionType::PrintColumn:
        options.print_column = take_print_column(option);
        // Tells an explicit "--print-column 1" from the default, which is also 1.
        options.print_column_given = true;
        break;
    case OptionType::Usage:
        // Thrown because the scan has to stop at once: what follows --help is not looked at, so
        // "--help --bogus" gives the usage outcome while "--bogus --help" gives an error.
        throw EndOfScan{ScanResult::Outcome::Usage};
    case OptionType::Version:
        throw EndOfScan{ScanResult::Outcome::Version};
    case OptionType::IgnoredFlag:
        reject_value(option);
        break;
    case OptionType::IgnoredValue:
        // The value is read only to be dropped. Without this, "--icon face" would leave "face"
        // behind as a list row; a missing value is still an error.
        take_value(option);
        break;
    }
}

}  // namespace

// Has to list the same types for which apply_option reads a value. A type added to the enum counts
// as taking none until it is named here.
bool takes_value(const OptionSpec& spec)
{
    switch (spec.type) {
    case OptionType::Text:
    case OptionType::Integer:
    case OptionType::Decimal:
    case OptionType::PrintColumn:
    case OptionType::IgnoredValue:
        return true;
    default:
        return false;
    }
}

// The span covers constant data that lives as long as the program, so callers may keep it or
// pointers into it.
std::span<const OptionSpec> option_table()
{
    return option_specs;
}

// Works without touching any toolkit state and returns copies of all text, so the result may
// outlive the arguments. On Usage, Version or Error the options hold whatever was stored before
// the scan stopped.
ScanResult scan_arguments(std::span<const std::string_view> arguments)
{
    ScanResult result;
    try {
        for (std::size_t position = 0; position < arguments.size(); ++position) {
            const std::string_view argument = arguments[position];
            // A lone "--" is too short to be an option and does not end option parsing; it becomes
            // a row, as do "-x" and an empty argument. Rows keep their order and may stand before,
            // between or after options.
            if (argument.size() < 3 || argument.substr(0, 2) != "--") {
                result.options.rows.emplace_back(std::string(argument));
                continue;
            }
            std::string_view name = argument.substr(2);
            std::string_view attached;
            // Only the first "=" splits, so "--text=a=b" gives the name "text" and the value
            // "a=b".
            const std::size_t equals = name.find('=');
            const bool has_value = equals != std::string_view::npos;
            if (has_value) {
                attached = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            const OptionSpec* spec = find_option(name);
            if (spec == nullptr)
                throw CommandLineError{"unknown option --" + std::string(name)};
            // position goes in by reference; when a value is taken from the next argument, the
            // loop's own increment then continues after that value.
            apply_option(result.options, *spec, OptionArgument{name, has_value, attached, arguments, position});
        }
    } catch (const CommandLineError& error) {
        result.outcome = ScanResult::Outcome::Error;
        result.message = error.message;
        return result;
    } catch (const EndOfScan& end) {
        result.outcome = end.outcome;
        return result;
    }
    // Whether a dialog was chosen can only be judged once the loop has ended, because the dialog
    // option may come last.
    result.outcome = result.options.kind == DialogKind::None ? ScanResult::Outcome::NoDialog
                                                             : ScanResult::Outcome::Options;
    return result;
}

ScanResult scan_command_line(int argc, char** argv)
{
    std::vector<std::string_view> arguments;
    // The test keeps argc of 0 from becoming -1, which as a size_t would be an enormous
    // reservation.
    arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return scan_arguments(arguments);
}

}  // namespace qor
