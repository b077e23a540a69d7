/*
 * Checks the scale dialog's handling of numbers at both ends: scale_numbers_fault looks over the
 * options before a slider is made, and format_scale_value writes the chosen value as a whole
 * number. The tables lean on the limits of double, where a conversion through an integer type
 * would overflow.
 */
#include "dialogs/scale_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor {
namespace {

TEST(FormatScaleValue, TruncatesTowardZeroAtAnyMagnitude)
{
    constexpr double largest = std::numeric_limits<double>::max();
    // The largest double is a whole number of 309 digits, and all of them are expected, with no
    // exponent and no rounding.
    const std::string largest_digits =
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895"
        "35143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832"
        "36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {0, "0"},
        {2.7, "2"},
        {-2.7, "-2"},
        {-0.7, "0"},  // never "-0"
        {-0.0, "0"},
        {99.999, "99"},
        {2147483647.9, "2147483647"},
        {2147483648.5, "2147483648"},    // one past the largest int
        {-2147483649.5, "-2147483649"},  // one below the smallest int
        {1e12, "1000000000000"},
        {9.3e18, "9300000000000000000"},                       // beyond the largest 64-bit integer
        {1180591620717411303424.0, "1180591620717411303424"},  // 2 to the 70th, exactly
        {largest, largest_digits},
        {-largest, "-" + largest_digits},
        {std::numeric_limits<double>::denorm_min(), "0"},
        {std::nan(""), "0"},
        {INFINITY, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fraction is dropped, not rounded: 99.999 gives 99 and -2.7 gives -2. NaN and
        // infinity have no digits to show and give "0".
        EXPECT_EQ(format_scale_value(c.value), c.text);
    }
}

TEST(ScaleNumbersFault, RefusesNumbersNoSliderCanHold)
{
    // Only numbers that are not finite and a minimum above the maximum are refused. Equal bounds,
    // a zero or negative step and a value of 500 in a range of 0 to 10 all pass here.
    const struct {
        const char* name;
        DialogOptions options;
        std::optional<std::string> fault;
    } cases[] = {
        {"defaults", {}, std::nullopt},
        {"value outside the range", {.value = 500, .min_value = 0, .max_value = 10}, std::nullopt},
        {"empty range", {.min_value = 4, .max_value = 4}, std::nullopt},
        {"negative step", {.step = -3}, std::nullopt},
        {"zero step", {.step = 0}, std::nullopt},
        {"widest range", {.min_value = -1.7e308, .max_value = 1.7e308}, std::nullopt},
        {"inverted range", {.min_value = 5, .max_value = 1}, "--min-value must not be greater than --max-value"},
        {"value nan", {.value = NAN}, "--value must be a finite number"},
        {"value inf", {.value = INFINITY}, "--value must be a finite number"},
        {"min -inf", {.min_value = -INFINITY}, "--min-value must be a finite number"},
        {"max inf", {.max_value = INFINITY}, "--max-value must be a finite number"},
        {"max nan", {.max_value = NAN}, "--max-value must be a finite number"},
        {"step nan", {.step = NAN}, "--step must be a finite number"},
        {"step -inf", {.step = -INFINITY}, "--step must be a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the bounds would not catch NaN, since every ordering with it is false; it
        // needs a check of its own. In the widest range each bound is finite, though their
        // difference, 3.4e308, is more than a double holds, and the options are still accepted.
        EXPECT_EQ(scale_numbers_fault(c.options), c.fault);
    }
}

}  // namespace
}  // namespace qor
