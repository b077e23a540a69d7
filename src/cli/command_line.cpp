#include "cli/command_line.h"

#include "cli/usage.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <type_traits>

#include <unistd.h>

namespace qor {
namespace {

using D = DialogOptions;

constexpr std::array option_specs{
    OptionSpec{"info", OptionType::Dialog, DialogKind::Info},
    OptionSpec{"warning", OptionType::Dialog, DialogKind::Warning},
    OptionSpec{"error", OptionType::Dialog, DialogKind::Error},
    OptionSpec{"question", OptionType::Dialog, DialogKind::Question},
    OptionSpec{"progress", OptionType::Dialog, DialogKind::Progress},
    OptionSpec{"file-selection", OptionType::Dialog, DialogKind::FileSelection},
    OptionSpec{"entry", OptionType::Dialog, DialogKind::Entry},
    OptionSpec{"list", OptionType::Dialog, DialogKind::List},
    OptionSpec{"scale", OptionType::Dialog, DialogKind::Scale},

    OptionSpec{"help", OptionType::Usage, {}},
    OptionSpec{"usage", OptionType::Usage, {}},
    OptionSpec{"help-all", OptionType::Usage, {}},
    OptionSpec{"version", OptionType::Version, {}},

    OptionSpec{"title", OptionType::Text, &D::title},
    OptionSpec{"text", OptionType::Text, &D::text},
    OptionSpec{"ok-label", OptionType::Text, &D::ok_label},
    OptionSpec{"cancel-label", OptionType::Text, &D::cancel_label},
    OptionSpec{"filename", OptionType::Text, &D::filename},
    OptionSpec{"file-filter", OptionType::Text, &D::file_filters},
    OptionSpec{"separator", OptionType::Text, &D::separator},
    OptionSpec{"entry-text", OptionType::Text, &D::entry_text},
    OptionSpec{"column", OptionType::Text, &D::columns},

    OptionSpec{"width", OptionType::Integer, &D::width},
    OptionSpec{"height", OptionType::Integer, &D::height},
    OptionSpec{"timeout", OptionType::Integer, &D::timeout},
    OptionSpec{"percentage", OptionType::Integer, &D::percentage},
    OptionSpec{"hide-column", OptionType::Integer, &D::hide_columns},

    OptionSpec{"value", OptionType::Decimal, &D::value},
    OptionSpec{"min-value", OptionType::Decimal, &D::min_value},
    OptionSpec{"max-value", OptionType::Decimal, &D::max_value},
    OptionSpec{"step", OptionType::Decimal, &D::step},

    OptionSpec{"print-column", OptionType::PrintColumn, &D::print_column},

    OptionSpec{"no-wrap", OptionType::Flag, &D::no_wrap},
    OptionSpec{"no-markup", OptionType::Flag, &D::no_markup},
    OptionSpec{"pulsate", OptionType::Flag, &D::pulsate},
    OptionSpec{"auto-close", OptionType::Flag, &D::auto_close},
    OptionSpec{"auto-kill", OptionType::Flag, &D::auto_kill},
    OptionSpec{"no-cancel", OptionType::Flag, &D::no_cancel},
    OptionSpec{"save", OptionType::Flag, &D::save},
    OptionSpec{"directory", OptionType::Flag, &D::directory},
    OptionSpec{"multiple", OptionType::Flag, &D::multiple},
    OptionSpec{"confirm-overwrite", OptionType::Flag, &D::confirm_overwrite},
    OptionSpec{"hide-text", OptionType::Flag, &D::hide_text},
    OptionSpec{"checklist", OptionType::Flag, &D::checklist},
    OptionSpec{"radiolist", OptionType::Flag, &D::radiolist},
    OptionSpec{"hide-header", OptionType::Flag, &D::hide_header},

    OptionSpec{"no-selection", OptionType::IgnoredFlag, {}},
    OptionSpec{"ellipsize", OptionType::IgnoredFlag, {}},
    OptionSpec{"modal", OptionType::IgnoredFlag, {}},
    OptionSpec{"window-icon", OptionType::IgnoredValue, {}},
    OptionSpec{"icon-name", OptionType::IgnoredValue, {}},
    OptionSpec{"icon", OptionType::IgnoredValue, {}},
    OptionSpec{"display", OptionType::IgnoredValue, {}},
    OptionSpec{"class", OptionType::IgnoredValue, {}},
    OptionSpec{"name", OptionType::IgnoredValue, {}},
    OptionSpec{"attach", OptionType::IgnoredValue, {}},
    OptionSpec{"width-chars", OptionType::IgnoredValue, {}},
};

// Thrown inside the scan only; scan_arguments turns it into an Error outcome.
struct CommandLineError {
    std::string message;
};

// Stops the scan at --help or --version.
struct EndOfScan {
    ScanResult::Outcome outcome;
};

// One option argument being handled: its name, any "=" value, and the shared scan position.
struct OptionArgument {
    std::string_view name;
    bool has_value = false;
    std::string_view attached;
    std::span<const std::string_view> arguments;
    std::size_t& position;
};

std::string take_value(const OptionArgument& option)
{
    if (option.has_value)
        return std::string(option.attached);
    if (option.position + 1 >= option.arguments.size())
        throw CommandLineError{"option --" + std::string(option.name) + " requires a value"};
    ++option.position;
    return std::string(option.arguments[option.position]);
}

[[noreturn]] void invalid_number(const OptionArgument& option, const std::string& value)
{
    throw CommandLineError{"invalid number for --" + std::string(option.name) + ": " + value};
}

int take_int(const OptionArgument& option)
{
    const std::string value = take_value(option);
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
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
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

double take_double(const OptionArgument& option)
{
    const std::string value = take_value(option);
    char* end = nullptr;
    const double number = strtod_l(value.c_str(), &end, c_numeric_locale());
    if (value.empty() || *end != '\0')
        invalid_number(option, value);
    return number;
}

int take_print_column(const OptionArgument& option)
{
    const std::string value = take_value(option);
    if (value == "ALL" || value == "all")
        return 0;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || number <= 0 || number > INT_MAX)
        throw CommandLineError{"invalid value for --print-column: " + value};
    return static_cast<int>(number);
}

void reject_value(const OptionArgument& option)
{
    if (option.has_value)
        throw CommandLineError{"option --" + std::string(option.name) + " does not take a value"};
}

void set_dialog_kind(DialogOptions& options, DialogKind kind)
{
    if (options.kind != DialogKind::None && options.kind != kind)
        throw CommandLineError{"only one dialog type can be given"};
    options.kind = kind;
}

const OptionSpec* find_option(std::string_view name)
{
    for (const OptionSpec& spec : option_specs)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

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
        options.print_column_given = true;
        break;
    case OptionType::Usage:
        throw EndOfScan{ScanResult::Outcome::Usage};
    case OptionType::Version:
        throw EndOfScan{ScanResult::Outcome::Version};
    case OptionType::IgnoredFlag:
        reject_value(option);
        break;
    case OptionType::IgnoredValue:
        take_value(option);
        break;
    }
}

// Usage and version go out in one write each, so that a reader never sees half of them.
bool write_fully(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

[[noreturn]] void print_and_exit(int fd, std::string_view text, int status)
{
    if (!write_fully(fd, text) && fd == STDOUT_FILENO)
        exit_with_error(std::string("cannot write to standard output: ") + std::strerror(errno));
    std::exit(status);
}

}  // namespace

std::span<const OptionSpec> option_table()
{
    return option_specs;
}

ScanResult scan_arguments(std::span<const std::string_view> arguments)
{
    ScanResult result;
    try {
        for (std::size_t position = 0; position < arguments.size(); ++position) {
            const std::string_view argument = arguments[position];
            if (argument.size() < 3 || argument.substr(0, 2) != "--") {
                result.options.rows.emplace_back(std::string(argument));
                continue;
            }
            std::string_view name = argument.substr(2);
            std::string_view attached;
            const std::size_t equals = name.find('=');
            const bool has_value = equals != std::string_view::npos;
            if (has_value) {
                attached = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            const OptionSpec* spec = find_option(name);
            if (spec == nullptr)
                throw CommandLineError{"unknown option --" + std::string(name)};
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
    result.outcome =
        result.options.kind == DialogKind::None ? ScanResult::Outcome::NoDialog : ScanResult::Outcome::Options;
    return result;
}

DialogOptions parse_command_line(int argc, char** argv)
{
    std::vector<std::string_view> arguments;
    arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    ScanResult result = scan_arguments(arguments);
    switch (result.outcome) {
    case ScanResult::Outcome::Options:
        break;
    case ScanResult::Outcome::Usage:
        print_and_exit(STDOUT_FILENO, usage_text, 0);
    case ScanResult::Outcome::Version:
        print_and_exit(STDOUT_FILENO, "QOR-dialogs\n", 0);
    case ScanResult::Outcome::NoDialog:
        print_and_exit(STDERR_FILENO, usage_text, static_cast<int>(ExitStatus::Error));
    case ScanResult::Outcome::Error:
        exit_with_error(result.message);
    }
    return std::move(result.options);
}

void exit_with_error(const std::string& message)
{
    std::fprintf(stderr, "QOR-dialogs: %s\n", message.c_str());
    std::exit(static_cast<int>(ExitStatus::Error));
}

}  // namespace qor
