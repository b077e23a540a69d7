#include "progress/progress_line.h"

#include <algorithm>
#include <climits>

namespace qor {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\r';
}

// One more digit of a value that stays at INT_MAX once it would overflow, which still counts as 100 or more.
int append_digit(int value, char digit)
{
    const int d = digit - '0';
    return value > (INT_MAX - d) / 10 ? INT_MAX : value * 10 + d;
}

// How many bytes the UTF-8 sequence that this lead byte starts should have; 1 for anything else.
std::size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

ProgressCommand classify_progress_line(std::string_view text)
{
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return {};
    if (text.front() == '#') {
        text.remove_prefix(1);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        return ProgressCommand{ProgressCommand::Kind::Label, text};
    }
    if (!std::all_of(text.begin(), text.end(), is_digit))
        return {};
    int value = 0;
    for (const char digit : text)
        value = append_digit(value, digit);
    return ProgressCommand{ProgressCommand::Kind::Percentage, {}, value};
}

void LineShortener::start(std::string& line, std::size_t limit)
{
    line_ = &line;
    limit_ = limit;
    cut_ = false;
    value_ = 0;
    if (line.front() == '#') {
        mode_ = Mode::Label;
        // The blanks after the "#" are no part of the text, so they must not use up its room.
        line.erase(1, std::min(line.find_first_not_of(' ', 1), line.size()) - 1);
        if (line.size() > 1 + limit) {
            const std::string excess = line.substr(1 + limit);
            line.resize(1 + limit);
            take(excess);
        }
    } else if (is_digit(line.front())) {
        mode_ = Mode::Digits;
        take_digits(line);
        line.clear();
    } else {
        mode_ = Mode::Ignored;
        line.clear();
    }
}

void LineShortener::take(std::string_view more)
{
    switch (mode_) {
    case Mode::Label: {
        if (cut_)
            return;  // the text is complete: nothing after the cut can be part of it
        std::string& line = *line_;
        if (line.size() == 1) {
            const std::size_t text = more.find_first_not_of(' ');
            more.remove_prefix(text == std::string_view::npos ? more.size() : text);
        }
        const std::size_t room = limit_ + 1 - line.size();
        line.append(more.substr(0, room));
        more.remove_prefix(std::min(room, more.size()));
        if (more.empty())
            return;
        cut_ = true;
        // A continuation byte right after the cut means that the last character kept is incomplete.
        if ((static_cast<unsigned char>(more.front()) & 0xC0) != 0x80)
            return;
        for (std::size_t back = 1; back <= 3 && back < line.size(); ++back) {
            const auto byte = static_cast<unsigned char>(line[line.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue;
            if (sequence_length(byte) > back)
                line.resize(line.size() - back);
            return;
        }
        return;
    }
    case Mode::Digits:
    case Mode::Blanks:
        take_digits(more);
        return;
    case Mode::Off:
    case Mode::Ignored:
        return;
    }
}

void LineShortener::take_digits(std::string_view bytes)
{
    for (const char c : bytes) {
        if (mode_ == Mode::Digits && is_digit(c)) {
            value_ = append_digit(value_, c);
        } else if (is_blank(c)) {
            mode_ = Mode::Blanks;
        } else {
            // A byte that is neither, or a digit after a blank: the line is no percentage after all.
            mode_ = Mode::Ignored;
            return;
        }
    }
}

void LineShortener::finish(std::string& line)
{
    switch (mode_) {
    case Mode::Digits:
    case Mode::Blanks:
        line = std::to_string(value_);
        break;
    case Mode::Ignored:
        line.clear();
        break;
    case Mode::Label:
    case Mode::Off:
        break;
    }
    mode_ = Mode::Off;
    line_ = nullptr;
}

}  // namespace qor
