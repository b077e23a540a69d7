#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

// What one input line asks of the dialog.
struct ProgressCommand {
    enum class Kind { Ignore, Label, Percentage };
    Kind kind = Kind::Ignore;
    std::string_view label{};  // the new label text, still escaped and unchecked, for Label
    int percentage = 0;        // 0 or more, for Percentage; a value too large for an int is INT_MAX
    bool operator==(const ProgressCommand&) const = default;
};

// Trailing blanks and carriage returns go; "#" starts a label line (blanks after it are skipped); a line of
// ASCII digits only is a percentage; anything else is ignored. So the first byte alone tells a label line,
// a line that may be a percentage, and a line that is ignored whatever follows.
ProgressCommand classify_progress_line(std::string_view line);

// Longer lines are not kept whole: no script means them, and a producer that never sends a newline (a
// device of zeros, a binary file) would otherwise grow the program without end.
inline constexpr std::size_t max_line_bytes = std::size_t{4} << 20;

// Keeps of a line longer than the limit only what decides what the line does: a label line keeps the first
// `limit` bytes of its text (a character that the cut would split is dropped whole), a line of digits keeps
// its value, and any other line is ignored whatever it holds. The short line it gives back reads exactly
// like the whole line would, except that a label shows only the start of its text.
class LineShortener {
public:
    // `line` holds the first bytes of the line, at least `limit` of them; from here on the shortener owns
    // what is kept and the rest of the line comes through take.
    void start(std::string& line, std::size_t limit);
    void take(std::string_view more);
    // The line has ended: its short form replaces what was kept.
    void finish(std::string& line);
    bool active() const { return mode_ != Mode::Off; }

private:
    enum class Mode { Off, Label, Digits, Blanks, Ignored };
    void take_digits(std::string_view bytes);

    Mode mode_ = Mode::Off;
    std::string* line_ = nullptr;
    std::size_t limit_ = 0;
    bool cut_ = false;  // the label text is full and later bytes were dropped
    int value_ = 0;
};

}  // namespace qor
