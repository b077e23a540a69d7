/*
 * Checks how much of a monitor remains once the screen edges reserved by dock windows are taken
 * off. Each case pairs a monitor with the raw strut values of some windows; a helper turns these
 * into struts, subtracts them, and the resulting rectangle is compared field by field.
 */
#include "desktop/work_areas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor {
namespace {

// Two monitors of 1280 x 1024 side by side, as one screen of 2560 x 1024.
constexpr long screen_width = 2560;
constexpr long screen_height = 1024;
constexpr GdkRectangle left_monitor{0, 0, 1280, 1024};
constexpr GdkRectangle right_monitor{1280, 0, 1280, 1024};

// Struts of all windows are gathered before one subtraction, so docks sharing an edge can overlap:
// 100 and 20 on top leave y at 100, not 120. A list of 12 values is flagged as the partial form,
// which carries ranges along the edges; four values have none.
GdkRectangle left_of(GdkRectangle monitor, const std::vector<std::vector<std::uint32_t>>& windows)
{
    std::vector<Strut> struts;
    for (const auto& values : windows)
        add_struts(struts, values, values.size() == 12, screen_width, screen_height);
    return less_struts(monitor, struts, screen_width, screen_height);
}

TEST(WorkAreas, DocksTakeOnlyTheMonitorTheyLieOn)
{
    // Order is left, right, top, bottom, then a start and end for each in that order. Ends are
    // inclusive, so 1280 to 2559 spans exactly the right monitor.
    const std::vector<std::uint32_t> top_of_right = {0, 0, 100, 0, 0, 0, 0, 0, 1280, 2559, 0, 0};
    const std::vector<std::uint32_t> bottom_of_left = {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1279};
    const std::vector<std::uint32_t> left_edge = {48, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint32_t> right_edge = {0, 64, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0};
    const struct {
        const char* name;
        GdkRectangle monitor;
        std::vector<std::vector<std::uint32_t>> windows;
        // What remains of the monitor, not its left side: 30 off the bottom gives height 1024 - 30
        // = 994.
        GdkRectangle left;
    } cases[] = {
        {"no dock", right_monitor, {}, right_monitor},
        {"a dock on top of it", right_monitor, {top_of_right}, {1280, 100, 1280, 924}},
        {"a dock on the other monitor", left_monitor, {top_of_right}, left_monitor},
        {"docks at its bottom and on the other", left_monitor, {top_of_right, bottom_of_left}, {0, 0, 1280, 994}},
        {"the screen's left edge, on this monitor", left_monitor, {left_edge}, {48, 0, 1232, 1024}},
        {"the screen's left edge, on the other", right_monitor, {left_edge}, right_monitor},
        {"the screen's right edge", right_monitor, {right_edge}, {1280, 0, 1216, 1024}},
        // _NET_WM_STRUT reserves the whole edge of the screen, over every monitor along it.
        {"a whole top edge", left_monitor, {{0, 0, 20, 0}}, {0, 20, 1280, 1004}},
        {"two docks on one edge: the larger", right_monitor, {top_of_right, {0, 0, 20, 0}}, {1280, 100, 1280, 924}},
        // A dock that takes a monitor whole leaves nothing, never less.
        {"the whole monitor", right_monitor, {{0, 0, 2000, 0, 0, 0, 0, 0, 1280, 2559, 0, 0}}, {1280, 1024, 1280, 0}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all cases share the same expectations.
        SCOPED_TRACE(c.name);
        const GdkRectangle left = left_of(c.monitor, c.windows);
        EXPECT_EQ(left.x, c.left.x);
        EXPECT_EQ(left.y, c.left.y);
        EXPECT_EQ(left.width, c.left.width);
        EXPECT_EQ(left.height, c.left.height);
    }
}

}  // namespace
}  // namespace qor
