#pragma once

#include "cli/dialog_options.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qor {

// How an option gets its value, and so how the scanner treats the argument after it.
enum class OptionType {
    Dialog,        // chooses the dialog kind; takes no value
    Flag,          // switches a field on; takes no value
    Text,          // a text value, replacing the field or appended to a list
    Integer,       // read with strtol, must fit an int
    Decimal,       // read with strtod in the C locale
    PrintColumn,   // a column number above 0, or ALL / all
    Usage,         // prints the usage text and ends the process
    Version,       // prints the version line and ends the process
    IgnoredFlag,   // accepted for compatibility, takes no value
    IgnoredValue,  // accepted for compatibility, consumes a value and drops it
};

using OptionTarget = std::variant<std::monostate, DialogKind, bool DialogOptions::*, Glib::ustring DialogOptions::*,
                                  std::vector<Glib::ustring> DialogOptions::*, int DialogOptions::*,
                                  std::vector<int> DialogOptions::*, double DialogOptions::*>;

// Where an option belongs, for the manual and the shell completion.
enum class OptionGroup {
    Dialog,
    Help,
    Common,
    Progress,
    FileSelection,
    Entry,
    List,
    Scale,
    Compatibility,  // accepted so that existing scripts keep working, without effect
};

struct OptionSpec {
    std::string_view name{};  // without the leading "--"
    OptionType type = OptionType::Flag;
    OptionTarget target{};
    OptionGroup group = OptionGroup::Common;
    std::string_view value_name{};  // how the manual names the value; empty for options without one
    std::string_view help{};        // one sentence for the manual, defaults included
};

// Whether the option takes a value, attached with "=" or as the next argument.
bool takes_value(const OptionSpec& spec);

// Every option the program accepts; the scanner looks names up here and nowhere else.
std::span<const OptionSpec> option_table();

struct ScanResult {
    enum class Outcome {
        Options,   // a dialog was requested; `options` holds it
        Usage,     // --help, --usage or --help-all was reached
        Version,   // --version was reached
        NoDialog,  // the scan ended without a dialog option
        Error,     // `message` says what was wrong, without the program prefix
    };
    Outcome outcome = Outcome::Error;
    DialogOptions options{};
    std::string message{};
};

// The whole scan without side effects: the arguments after the program name, as bytes.
ScanResult scan_arguments(std::span<const std::string_view> arguments);

// The same scan over argv from its second element.
ScanResult scan_command_line(int argc, char** argv);

}  // namespace qor
