// Progress input of arbitrary bytes, arriving in pieces of arbitrary sizes, cut into lines and read as
// commands.
#include "progress/progress_dialog.h"
#include "progress/stdin_reader.h"

#include "fuzz_check.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte decides how the rest is cut into reads, as a pipe may cut it.
    const std::size_t piece = 1 + data[0] % 17;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::string> lines;
    const auto keep = [&lines](const std::string& line) {
        lines.push_back(line);
        return true;
    };
    qor::LineSplitter splitter;
    for (std::size_t at = 0; at < input.size(); at += piece)
        FUZZ_CHECK(splitter.feed(std::string_view(input).substr(at, piece), keep));
    FUZZ_CHECK(splitter.finish(keep));

    // Every byte but the newlines comes back, in order, however the reads fell.
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].find('\n') == std::string::npos);
        joined += lines[i];
        if (i + 1 < lines.size() || (!input.empty() && input.back() == '\n'))
            joined += '\n';
    }
    FUZZ_CHECK(joined == input);

    for (const std::string& line : lines) {
        const qor::ProgressCommand command = qor::classify_progress_line(line);
        switch (command.kind) {
        case qor::ProgressCommand::Kind::Percentage: {
            // Bare digits, then nothing but blanks and carriage returns.
            const std::size_t end = line.find_first_not_of("0123456789");
            FUZZ_CHECK(end != 0);
            FUZZ_CHECK(end == std::string::npos || line.find_first_not_of(" \r", end) == std::string::npos);
            const std::string digits = line.substr(0, end);
            const std::size_t significant = digits.find_first_not_of('0');
            const std::string value = significant == std::string::npos ? "0" : digits.substr(significant);
            if (value.size() <= 9)
                FUZZ_CHECK(command.percentage == std::stoi(value));
            else if (value.size() > 10)
                FUZZ_CHECK(command.percentage == INT_MAX);
            FUZZ_CHECK(command.percentage >= 0);
            break;
        }
        case qor::ProgressCommand::Kind::Label:
            FUZZ_CHECK(line.front() == '#');
            // The label is what the line holds after the "#", never anything else.
            FUZZ_CHECK(line.find(command.label) != std::string::npos);
            FUZZ_CHECK(command.label.empty() || command.label.front() != ' ');
            FUZZ_CHECK(command.label.empty() || (command.label.back() != ' ' && command.label.back() != '\r'));
            break;
        case qor::ProgressCommand::Kind::Ignore:
            FUZZ_CHECK(line.empty() || line.front() != '#');
            break;
        }
        // Classifying is a pure function of the line.
        FUZZ_CHECK(qor::classify_progress_line(line) == command);
    }
    return 0;
}
