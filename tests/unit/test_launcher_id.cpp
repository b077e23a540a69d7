#include "desktop/launcher_id.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qor {
namespace {

TEST(StartupIdTime, IsTheNumberAfterTheLastTimeMark)
{
    const struct {
        const char* id;
        std::uint32_t time;
    } cases[] = {
        {"launcher-1_TIME1000", 1000},
        {"xfce4-panel/|usr|bin|qor/1234-5-host_TIME4294967295", 4294967295u},
        {"a_TIME1_TIME2000", 2000},    // a launcher's own name may hold the mark too
        {"launcher_TIME0x10", 16},     // the toolkit reads any base, so the window is stamped alike
        {"launcher_TIME123abc", 123},  // digits, then whatever the launcher appended
        {"launcher_TIME", 0},
        {"launcher_TIMEsoon", 0},
        {"launcher-without-time", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id == nullptr ? "(none)" : c.id);
        EXPECT_EQ(startup_id_time(c.id), c.time);
    }
}

TEST(StartupIdSpent, AfterMoreThanASecondOfTheDisplaysTimeOrAheadOfIt)
{
    EXPECT_FALSE(startup_id_spent(5000, 5000));
    EXPECT_FALSE(startup_id_spent(5000, 5000 + startup_id_lifetime_ms));
    EXPECT_TRUE(startup_id_spent(5000, 5000 + startup_id_lifetime_ms + 1));
    EXPECT_TRUE(startup_id_spent(1000, 3'600'000));
    // The display's time wraps around after 49 days; a launch just before that is a launch all the same.
    EXPECT_TRUE(startup_id_spent(0xFFFFFF00u, 0x00000400u));
    EXPECT_FALSE(startup_id_spent(0xFFFFFF00u, 0x00000010u));
    // A time ahead of the display's (another display's clock, a launcher's own) names no start going on here.
    EXPECT_TRUE(startup_id_spent(10'000, 5000));
    EXPECT_TRUE(startup_id_spent(5001, 5000));
    EXPECT_TRUE(startup_id_spent(0x00000010u, 0xFFFFFF00u));
}

}  // namespace
}  // namespace qor
