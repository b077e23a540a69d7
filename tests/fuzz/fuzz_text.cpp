// Escapes and the markup test on arbitrary bytes, valid UTF-8 or not.

#include "fuzz_check.h"
#include "text/escapes.h"
#include "text/markup.h"

#include <glib.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

namespace {

// The inverse of the three escapes: unescaping this must give the original bytes back.
std::string escape(const std::string& text)
{
    std::string escaped;
    for (const char byte : text) {
        if (byte == '\\')
            escaped += "\\\\";
        else if (byte == '\n')
            escaped += "\\n";
        else if (byte == '\t')
            escaped += "\\t";
        else
            escaped += byte;
    }
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = qor::unescape_text(Glib::ustring(input)).raw();

    FUZZ_CHECK(unescaped.size() <= input.size());
    if (input.find('\\') == std::string::npos)
        FUZZ_CHECK(unescaped == input);
    FUZZ_CHECK(qor::unescape_text(Glib::ustring(escape(input))).raw() == input);

    // Labels are set from C strings, so the markup test and the label both end at a NUL byte (which a
    // progress label line may hold); the test must judge exactly what the label will be given.
    const std::string shown = input.substr(0, input.find('\0'));
    const bool valid = qor::is_valid_markup(Glib::ustring(input));
    FUZZ_CHECK(valid == qor::is_valid_markup(Glib::ustring(shown)));
    // What a label shows of accepted markup is valid UTF-8, whatever bytes the markup held (bytes inside
    // comments and other passthroughs are dropped, never shown).
    if (valid) {
        char* text = nullptr;
        FUZZ_CHECK(pango_parse_markup(shown.c_str(), -1, 0, nullptr, &text, nullptr, nullptr));
        FUZZ_CHECK(g_utf8_validate(text, -1, nullptr));
        g_free(text);
    }
    if (!g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr) &&
        shown.find("<!") == std::string::npos && shown.find("<?") == std::string::npos)
        FUZZ_CHECK(!valid);
    return 0;
}
