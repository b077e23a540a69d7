#pragma once

#include "cli/dialog_options.h"

#include <initializer_list>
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

// The dialogs that read an option, one bit for each DialogKind: what the shell completion offers after a
// dialog option, and what the manual says of an option that not every dialog reads.
class DialogSet {
public:
    constexpr DialogSet() = default;
    constexpr DialogSet(std::initializer_list<DialogKind> kinds)
    {
        for (const DialogKind kind : kinds)
            bits_ |= bit(kind);
    }
    // Scale is the last kind; None is no dialog.
    static constexpr DialogSet every()
    {
        DialogSet set;
        for (auto kind = static_cast<unsigned>(DialogKind::Info); kind <= static_cast<unsigned>(DialogKind::Scale);
             ++kind)
            set.bits_ |= bit(static_cast<DialogKind>(kind));
        return set;
    }

    constexpr bool has(DialogKind kind) const { return (bits_ & bit(kind)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr DialogSet without(DialogSet other) const
    {
        DialogSet set;
        set.bits_ = bits_ & ~other.bits_;
        return set;
    }
    constexpr bool operator==(const DialogSet&) const = default;

private:
    static constexpr unsigned bit(DialogKind kind) { return 1u << static_cast<unsigned>(kind); }
    unsigned bits_ = 0;
};

struct OptionSpec {
    std::string_view name{};  // without the leading "--"
    OptionType type = OptionType::Flag;
    OptionTarget target{};
    OptionGroup group = OptionGroup::Common;
    DialogSet read_by{};            // none for the dialog options themselves, help and compatibility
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
