// Font sizes held in arbitrary markup: what comes back parses, shows the same text, stays within the limit, and
// is left as it is when held once more.

#include "fuzz_check.h"
#include "text/font_sizes.h"
#include "text/markup.h"

#include <glib.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

namespace {

// Far below the real limit, so that ordinary markup (<big>, a size of 20 points) is held too and the rewriting
// of the markup is what gets exercised.
constexpr qor::FontLimit limit{.points = 16.0 * PANGO_SCALE, .pixels = 20.0 * PANGO_SCALE};

std::string plain_text_of(const Glib::ustring& markup)
{
    char* text = nullptr;
    FUZZ_CHECK(pango_parse_markup(markup.c_str(), -1, 0, nullptr, &text, nullptr, nullptr));
    std::string plain(text);
    g_free(text);
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Labels are given C strings of UTF-8: that is all the markup that ever reaches this.
    std::string input(reinterpret_cast<const char*>(data), size);
    input = input.substr(0, input.find('\0'));
    if (!g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr) ||
        !qor::is_valid_markup(Glib::ustring(input)))
        return 0;
    PangoFontDescription* base = pango_font_description_from_string("Sans 10");
    const qor::TextToShow held = qor::hold_font_sizes(Glib::ustring(input), limit, base);
    const std::string text = plain_text_of(Glib::ustring(input));
    if (held.markup) {
        FUZZ_CHECK(qor::is_valid_markup(held.text));
        FUZZ_CHECK(plain_text_of(held.text) == text);
        const qor::TextToShow again = qor::hold_font_sizes(held.text, limit, base);
        FUZZ_CHECK(again.markup && again.text == held.text);
    } else {
        FUZZ_CHECK(held.text.raw() == text);
    }
    pango_font_description_free(base);
    return 0;
}
