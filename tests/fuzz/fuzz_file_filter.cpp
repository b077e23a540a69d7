// --file-filter values of arbitrary bytes, taken apart into a name and patterns.
#include "dialogs/file_selection_dialog.h"

#include "fuzz_check.h"

#include <cstdint>
#include <string>

namespace {

bool has_white_space(const std::string& word)
{
    return word.find_first_of(" \t\n\v\f\r") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const qor::FileFilterSpec spec = qor::parse_file_filter(Glib::ustring(value));

    // A filter always shows something, and its words are whole words of the value.
    FUZZ_CHECK(!spec.patterns.empty());
    for (const std::string& pattern : spec.patterns) {
        FUZZ_CHECK(!pattern.empty() && !has_white_space(pattern));
        FUZZ_CHECK(pattern == "*" || value.find(pattern) != std::string::npos);
    }
    // The name is the trimmed text before the first bar, or the whole value when that is blank.
    const std::size_t bar = value.find('|');
    const std::string before = value.substr(0, bar);
    FUZZ_CHECK(spec.name == value || before.find(spec.name) != std::string::npos);
    FUZZ_CHECK(spec.name.find('|') == std::string::npos || spec.name == value);
    if (!spec.name.empty() && spec.name != value)
        FUZZ_CHECK(spec.name.front() != ' ' && spec.name.front() != '\t' && spec.name.back() != ' ' &&
                   spec.name.back() != '\t');
    // Patterns come only from after the bar; without one there is only the catch-all.
    if (bar == std::string::npos)
        FUZZ_CHECK(spec.patterns.size() == 1 && spec.patterns.front() == "*");
    return 0;
}
