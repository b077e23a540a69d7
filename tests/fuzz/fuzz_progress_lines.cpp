// Progress input of arbitrary bytes, arriving in pieces of arbitrary sizes, cut into lines and read as
// commands; lines over a small length limit come out shortened.
#include "progress/progress_line.h"
#include "progress/stdin_reader.h"

#include "fuzz_check.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view without_trailing_blanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The text of a label line after the "#" and the blanks that follow it, trailing blanks still there.
std::string_view label_text(std::string_view line)
{
    line.remove_prefix(1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line;
}

void check_command(const std::string& line)
{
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

// A line over the limit comes out as one that does what the whole line does; a label keeps the start of
// its text, short of a character that the cut would split.
void check_shortened(std::string_view whole, const std::string& kept, std::size_t limit)
{
    const qor::ProgressCommand command = qor::classify_progress_line(whole);
    if (command.kind != qor::ProgressCommand::Kind::Label) {
        FUZZ_CHECK(qor::classify_progress_line(kept) == command);
        FUZZ_CHECK(kept.size() <= 10);
        return;
    }
    FUZZ_CHECK(!kept.empty() && kept.front() == '#');
    const std::string_view text = label_text(whole);
    const std::string_view kept_text = std::string_view(kept).substr(1);
    FUZZ_CHECK(kept_text.size() <= limit);
    FUZZ_CHECK(text.substr(0, kept_text.size()) == kept_text);
    const std::size_t room = std::min(text.size(), limit);
    FUZZ_CHECK(kept_text.size() + 3 >= room);
    if (kept_text.size() < room)
        FUZZ_CHECK(room < text.size() && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80);
    if (without_trailing_blanks(text).size() <= limit)
        FUZZ_CHECK(qor::classify_progress_line(kept) == command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte decides how the rest is cut into reads, as a pipe may cut it; the second byte a limit
    // small enough for long lines to occur, or the real one.
    const std::size_t piece = 1 + data[0] % 17;
    const std::size_t limit = data[1] >= 0xF0 ? qor::max_line_bytes : 1 + data[1] % 24;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

    qor::LineSplitter splitter(limit);
    std::string out;
    for (std::size_t at = 0; at < input.size(); at += piece)
        splitter.feed(std::string_view(input).substr(at, piece), out);
    splitter.finish(out);

    // As many lines as the input has, each ended by a newline.
    FUZZ_CHECK(out.empty() || out.back() == '\n');
    std::vector<std::string_view> whole;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        whole.push_back(std::string_view(input).substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    FUZZ_CHECK(lines.size() == whole.size());

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (whole[i].size() <= limit)
            FUZZ_CHECK(lines[i] == whole[i]);  // every byte but the newline, however the reads fell
        else
            check_shortened(whole[i], lines[i], limit);
        check_command(lines[i]);
    }
    return 0;
}
