// The argument scanner on arbitrary argument vectors: the input's NUL bytes separate the arguments.
#include "cli/command_line.h"

#include "fuzz_check.h"

#include <cstdint>
#include <regex>
#include <string_view>
#include <vector>

namespace {

bool is_known_message(const std::string& message)
{
    // [^]* matches any character, newlines included, where a dot would stop at a line end; an
    // argument here can hold any byte but NUL. Being static, the pattern is compiled once for the
    // whole run.
    static const std::regex known(
        "option --[^]* requires a value|option --[^]* does not take a value|invalid number for --[^]*: [^]*|"
        "invalid value for --print-column: [^]*|only one dialog type can be given|unknown option --[^]*");
    return std::regex_match(message, known);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    std::size_t start = 0;
    // An empty input gives no arguments at all, not one empty argument. The <= lets a trailing NUL
    // end with an empty one: an "a" followed by a NUL gives "a" and "", the second found with
    // start at 2, the size of the input.
    while (start <= input.size() && !input.empty()) {
        const std::size_t end = input.find('\0', start);
        arguments.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }

    const qor::ScanResult result = qor::scan_arguments(arguments);
    using Outcome = qor::ScanResult::Outcome;
    switch (result.outcome) {
    case Outcome::Options:
        FUZZ_CHECK(result.options.kind != qor::DialogKind::None);
        FUZZ_CHECK(result.options.rows.size() <= arguments.size());
        FUZZ_CHECK(result.options.print_column >= 0);
        break;
    case Outcome::NoDialog:
        FUZZ_CHECK(result.options.kind == qor::DialogKind::None);
        break;
    case Outcome::Error:
        FUZZ_CHECK(is_known_message(result.message));
        break;
    case Outcome::Usage:
    case Outcome::Version:
        break;
    }
    // The scan is a pure function of its arguments.
    const qor::ScanResult again = qor::scan_arguments(arguments);
    // Compares the outcome and the message, not the options. It is also the one check that the
    // usage and version outcomes get, as the switch has none for them.
    FUZZ_CHECK(again.outcome == result.outcome && again.message == result.message);
    return 0;
}
