#include "text/escapes.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(UnescapeText, ReplacesOnlyItsThreeEscapes)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a\\nb", "a\nb"},
        {"a\\\\nb", "a\\nb"},  // the pair gives one backslash, the n stays
        {"tab\\there", "tab\there"},
        {"end\\", "end\\"},  // a lone trailing backslash is kept
        {"\\q", "\\q"},
        {"\\\\\\n", "\\\n"},
        {"\\\\\\", "\\\\"},
        {"", ""},
        {"caf\xc3\xa9\\n\xe2\x9c\x93", "caf\xc3\xa9\n\xe2\x9c\x93"},
        {"\\r\\0", "\\r\\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(unescape_text(c.input).raw(), c.expected);
    }
}

}  // namespace
}  // namespace qor
