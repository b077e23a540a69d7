#include "appearance/theme_settings.h"

#include "support/scratch_dir.h"

#include <glibmm/keyfile.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace qor {

void PrintTo(const ThemeSettings& s, std::ostream* os)
{
    auto colour = [os](const Colour& c) { *os << c[0] << "," << c[1] << "," << c[2]; };
    *os << "{theme=" << s.theme.raw() << " bg=";
    colour(s.background);
    *os << " fg=";
    colour(s.foreground);
    *os << " hl=";
    colour(s.highlight);
    *os << " family=" << s.font_family.raw() << " size=" << s.font_size << " multi_user=" << s.multi_user << "}";
}

namespace {

using test::ScopedEnv;
using test::ScratchDir;

const std::string installation_file =
    "[General]\n"
    "Theme=Base\n"
    "MultiUser=false\n"
    "[GUI]\n"
    "FontFamily=Base Sans\n"
    "FontSize=11\n"
    "[Theme Colors]\n"
    "Background=1;2;3\n"
    "Foreground=4;5;6\n"
    "Highlight=7;8;9\n";

ThemeSettings installation_values()
{
    return ThemeSettings{.theme = "Base",
                         .background = {1, 2, 3},
                         .foreground = {4, 5, 6},
                         .highlight = {7, 8, 9},
                         .font_family = "Base Sans",
                         .font_size = 11,
                         .multi_user = false};
}

// An installation directory and a settings directory named by QOR_SETTINGS, both scratch.
struct TwoPlaces {
    ScratchDir base;
    ScratchDir user;
    ScopedEnv env{"QOR_SETTINGS", user.path()};
};

TEST(ThemeSettings, WithoutAnyFileTheRecordHoldsTheDefaults)
{
    const TwoPlaces places;
    const ThemeSettings settings = load_theme_settings(places.base.path());
    EXPECT_EQ(settings.theme, "Default");
    EXPECT_EQ(settings.background, (Colour{72, 72, 72}));
    EXPECT_EQ(settings.foreground, (Colour{170, 170, 170}));
    EXPECT_EQ(settings.highlight, (Colour{227, 146, 67}));
    EXPECT_EQ(settings.font_family, "default");
    EXPECT_EQ(settings.font_size, 10);
    EXPECT_TRUE(settings.multi_user);
}

TEST(ThemeSettings, InstallationWideFileAloneGivesAllItsValues)
{
    const TwoPlaces places;
    places.base.write("options", installation_file);
    EXPECT_EQ(load_theme_settings(places.base.path()), installation_values());
}

TEST(ThemeSettings, SettingsDirectoryFileReplacesValuesKeyByKey)
{
    const TwoPlaces places;
    places.base.write("options", installation_file);
    places.user.write("options",
                      "[General]\n"
                      "MultiUser=true\n"
                      "[GUI]\n"
                      "FontSize=14\n"
                      "[Theme Colors]\n"
                      "Foreground=40;50;60\n");
    ThemeSettings expected = installation_values();
    expected.multi_user = true;
    expected.font_size = 14;
    expected.foreground = {40, 50, 60};
    EXPECT_EQ(load_theme_settings(places.base.path()), expected);
}

// Each row is the settings directory's file over the complete installation-wide one, so that what
// the faulty file must not touch is visible as the installation's value.
TEST(ThemeSettings, FaultsEndTheFileWhereTheyOccur)
{
    struct Row {
        const char* name;
        std::string file;
        void (*change)(ThemeSettings&);
    };
    const std::string colours = "[Theme Colors]\nBackground=10;20;30\nForeground=40;50;60\nHighlight=70;80;90\n";
    const std::string gui = "[GUI]\nFontFamily=User Sans\nFontSize=20\n";
    const std::vector<Row> rows = {
        {"no General group", gui + colours, [](ThemeSettings&) {}},
        {"only Theme Colors", colours, [](ThemeSettings&) {}},
        {"not key-file syntax", "Theme=User\n[General\n", [](ThemeSettings&) {}},
        {"General but no GUI", "[General]\nTheme=User\nMultiUser=true\n" + colours,
         [](ThemeSettings& s) {
             s.theme = "User";
             s.multi_user = true;
         }},
        {"MultiUser not a boolean", "[General]\nTheme=User\nMultiUser=perhaps\n" + gui + colours,
         [](ThemeSettings& s) { s.theme = "User"; }},
        {"FontSize not an integer",
         "[General]\nTheme=User\nMultiUser=true\n[GUI]\nFontFamily=User Sans\nFontSize=12.5\n" + colours,
         [](ThemeSettings& s) {
             s.theme = "User";
             s.multi_user = true;
             s.font_family = "User Sans";
         }},
        {"group names in other case",
         "[general]\nTheme=User\n[gui]\nFontSize=20\n[theme colors]\nBackground=10;20;30\n", [](ThemeSettings&) {}},
        {"key names in other case",
         "[General]\ntheme=User\nmultiuser=true\n[GUI]\nfontfamily=User Sans\nfontsize=20\n"
         "[Theme Colors]\nbackground=10;20;30\nFOREGROUND=40;50;60\n",
         [](ThemeSettings&) {}},
        {"Theme Colors group in other case", "[General]\n[GUI]\n[theme colors]\nBackground=10;20;30\n",
         [](ThemeSettings&) {}},
        {"every key", "[General]\nTheme=User\nMultiUser=true\n" + gui + colours,
         [](ThemeSettings& s) {
             s = ThemeSettings{.theme = "User",
                               .background = {10, 20, 30},
                               .foreground = {40, 50, 60},
                               .highlight = {70, 80, 90},
                               .font_family = "User Sans",
                               .font_size = 20,
                               .multi_user = true};
         }},
        {"negative font size", "[General]\n[GUI]\nFontSize=-3\n", [](ThemeSettings& s) { s.font_size = -3; }},
        {"four elements: the first three", "[General]\n[GUI]\n[Theme Colors]\nBackground=10;20;30;40\n",
         [](ThemeSettings& s) {
             s.background = {10, 20, 30};
         }},
        {"two elements: the next colour is still read",
         "[General]\n[GUI]\n[Theme Colors]\nBackground=10;20\nForeground=40;50;60\n",
         [](ThemeSettings& s) {
             s.foreground = {40, 50, 60};
         }},
        {"a letter in the list: the next colour is still read",
         "[General]\n[GUI]\n[Theme Colors]\nBackground=10;x;30\nHighlight=70;80;90\n",
         [](ThemeSettings& s) {
             s.highlight = {70, 80, 90};
         }},
        {"an empty list", "[General]\n[GUI]\n[Theme Colors]\nBackground=\n", [](ThemeSettings&) {}},
        {"out of range and negative kept", "[General]\n[GUI]\n[Theme Colors]\nBackground=300;-5;20\n",
         [](ThemeSettings& s) {
             s.background = {300, -5, 20};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TwoPlaces places;
        places.base.write("options", installation_file);
        places.user.write("options", row.file);
        ThemeSettings expected = installation_values();
        row.change(expected);
        EXPECT_EQ(load_theme_settings(places.base.path()), expected);
    }
}

TEST(ThemeSettings, OnlyRegularFilesAreRead)
{
    const std::string user_file = "[General]\nTheme=User\n";
    {
        SCOPED_TRACE("a directory named options");
        const TwoPlaces places;
        places.base.write("options", installation_file);
        places.user.make_dir("options");
        EXPECT_EQ(load_theme_settings(places.base.path()), installation_values());
    }
    {
        SCOPED_TRACE("a symbolic link to a regular file");
        const TwoPlaces places;
        places.base.write("options", installation_file);
        const std::string target = places.user.write("real-options", user_file);
        std::filesystem::create_symlink(target, places.user / "options");
        EXPECT_EQ(load_theme_settings(places.base.path()).theme, "User");
    }
    {
        SCOPED_TRACE("a pipe named options, which no one writes to");
        const TwoPlaces places;
        places.base.write("options", installation_file);
        ASSERT_EQ(mkfifo((places.user / "options").c_str(), 0600), 0);
        EXPECT_EQ(load_theme_settings(places.base.path()), installation_values());
    }
}

// Comment lines, each of them a whole line, that make the text reach the given length.
std::string padded_to(std::string text, std::size_t length)
{
    while (text.size() < length) {
        const std::size_t line = std::min<std::size_t>(4096, length - text.size());
        text += line == 1 ? std::string("\n") : "#" + std::string(line - 2, '-') + "\n";
    }
    return text;
}

TEST(ThemeSettings, OnlyTheWholeLinesWithinTheBoundCount)
{
    const std::size_t bound = settings_file_limit;
    const std::string start = "[General]\nTheme=User\n[GUI]\n";
    const std::string beyond = padded_to("", 2 * bound);
    const struct {
        const char* name;
        std::string file;
        const char* theme;
        int font_size;
    } rows[] = {
        {"values at the start of a huge file", start + "FontSize=20\n" + beyond, "User", 20},
        {"a line that ends at the bound", padded_to(start, bound - 12) + "FontSize=20\n" + beyond, "User", 20},
        {"a line that ends after it", padded_to(start, bound - 11) + "FontSize=20\n" + beyond, "User", 11},
        {"a line that starts after it", padded_to(start, bound + 1) + "FontSize=20\n", "User", 11},
        // What is left is the line before it, without the group the fonts are read from.
        {"one line longer than the bound", "[General]\nTheme=" + std::string(bound, 'x') + "\n[GUI]\nFontSize=20\n",
         "Base", 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TwoPlaces places;
        places.base.write("options", installation_file);
        places.user.write("options", row.file);
        const ThemeSettings settings = load_theme_settings(places.base.path());
        EXPECT_EQ(settings.theme, row.theme);
        EXPECT_EQ(settings.font_size, row.font_size);
        EXPECT_EQ(settings.background, installation_values().background);
    }
}

TEST(ThemeSettings, AHugeFileOfZerosContributesNothing)
{
    const TwoPlaces places;
    places.base.write("options", installation_file);
    const std::string options = places.user.write("options", "");
    std::filesystem::resize_file(options, std::uintmax_t{1} << 30);  // a gigabyte that takes no disk space
    EXPECT_EQ(load_theme_settings(places.base.path()), installation_values());
}

TEST(ThemeSettings, ReadColourFallsBackUnlessThreeIntegersAreThere)
{
    Glib::KeyFile file;
    file.load_from_data(
        "[Theme Colors]\nFive=1;2;3;4;5\nTwo=1;2\nFloat=1;2.5;3\nExact=-1;0;1000\n"
        "[Other]\nOutside=1;2;3\n");
    const Colour fallback{9, 9, 9};
    EXPECT_EQ(read_colour(file, "Five", fallback), (Colour{1, 2, 3}));
    EXPECT_EQ(read_colour(file, "Exact", fallback), (Colour{-1, 0, 1000}));
    EXPECT_EQ(read_colour(file, "Two", fallback), fallback);
    EXPECT_EQ(read_colour(file, "Float", fallback), fallback);
    EXPECT_EQ(read_colour(file, "Missing", fallback), fallback);
    EXPECT_EQ(read_colour(file, "Outside", fallback), fallback);
}

TEST(SettingsDir, EnvironmentVariableWinsAndEmptyCountsAsUnset)
{
    const std::string base = "/opt/parent";
    const std::string user_config = Glib::build_filename(g_get_user_config_dir(), "QOR");
    struct Row {
        std::optional<std::string> variable;
        bool multi_user;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"~/odd//place/", true, "~/odd//place/"},
        {"~/odd//place/", false, "~/odd//place/"},
        {"", true, user_config},
        {"", false, "/opt/parent/mysettings"},
        {std::nullopt, true, user_config},
        {std::nullopt, false, "/opt/parent/mysettings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variable.value_or("(unset)") + (row.multi_user ? " multi-user" : " single-user"));
        const ScopedEnv env("QOR_SETTINGS", row.variable);
        EXPECT_EQ(resolve_settings_dir(base, row.multi_user), row.expected);
    }
}

TEST(ThemeSettings, SingleUserInstallationReadsItsOwnSettingsDirectory)
{
    const ScratchDir base;
    const ScopedEnv env("QOR_SETTINGS", std::nullopt);
    base.write("options", "[General]\nTheme=Base\nMultiUser=false\n");
    // This file turns MultiUser back on: that cannot move the file itself, only what is resolved later.
    base.write("mysettings/options", "[General]\nTheme=Mine\nMultiUser=true\n");
    const ThemeSettings settings = load_theme_settings(base.path());
    EXPECT_EQ(settings.theme, "Mine");
    EXPECT_TRUE(settings.multi_user);
    EXPECT_EQ(resolve_settings_dir(base.path(), settings.multi_user),
              Glib::build_filename(g_get_user_config_dir(), "QOR"));
}

TEST(ThemeSettings, EnvironmentVariableOverridesASingleUserInstallation)
{
    const ScratchDir base;
    const ScratchDir chosen;
    const ScopedEnv env("QOR_SETTINGS", chosen.path());
    base.write("options", "[General]\nMultiUser=false\n");
    base.write("mysettings/options", "[General]\nTheme=Mysettings\n");
    chosen.write("options", "[General]\nTheme=Chosen\n");
    EXPECT_EQ(load_theme_settings(base.path()).theme, "Chosen");
}

}  // namespace
}  // namespace qor
