#include "cli/command_line.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace qor {
namespace {

std::string read_generated(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> table_names()
{
    std::set<std::string> names;
    for (const OptionSpec& spec : option_table())
        names.insert(std::string(spec.name));
    return names;
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(Manual, DocumentsExactlyTheOptionsTheProgramAccepts)
{
    const std::string manual = read_generated("QOR_MANUAL");
    ASSERT_FALSE(manual.empty());
    // Entries and the compatibility list both name options in bold.
    std::set<std::string> documented = matches(manual, std::regex(R"(\\fB\\-\\-([a-z\\-]+)\\fR)"));
    std::set<std::string> normalized;
    for (const std::string& name : documented)
        normalized.insert(std::regex_replace(name, std::regex(R"(\\-)"), "-"));
    EXPECT_EQ(normalized, table_names());
    for (const OptionSpec& spec : option_table()) {
        if (spec.group != OptionGroup::Compatibility) {
            EXPECT_FALSE(spec.help.empty()) << spec.name;
        }
    }
}

TEST(Manual, IsCleanRoff)
{
    const char* path = std::getenv("QOR_MANUAL");
    ASSERT_NE(path, nullptr);
    const test::ChildOutcome outcome =
        test::run_child({.argv = {"/bin/sh", "-c", std::string("command -v groff >/dev/null || exit 77; groff -man "
                                                               "-Tutf8 -ww -z '") + path + "'"}});
    if (outcome.exit_status == 77)
        GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_status, 0);
}

// What bash offers for the words typed so far, with the generated completion loaded.
std::string complete(const std::vector<std::string>& words)
{
    std::string script = "source \"$QOR_COMPLETION\"; COMP_WORDS=(QOR-dialogs";
    for (const std::string& word : words)
        script += " '" + word + "'";
    script += "); COMP_CWORD=" + std::to_string(words.size()) +
              "; _qor_dialogs; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return test::run_child({.argv = {"/bin/bash", "-c", script}}).out;
}

TEST(BashCompletion, OffersOptionsAndFileNamesOnlyWhereTheyBelong)
{
    ASSERT_NE(std::getenv("QOR_COMPLETION"), nullptr);
    EXPECT_EQ(complete({"--ti"}), "--title=\n--timeout=\n");
    EXPECT_EQ(complete({"--pulsa"}), "--pulsate\n");
    EXPECT_EQ(complete({"--pulsate", "/et"}), "\n");          // no file names after a flag
    EXPECT_EQ(complete({"--title", "/et"}), "\n");            // nor in a free text value
    EXPECT_EQ(complete({"--filename", "/et"}), "/etc\n");
    EXPECT_EQ(complete({"--filename=/et"}), "/etc\n");

    const std::string all = complete({"--"});
    std::set<std::string> offered;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);)
        offered.insert(line.substr(0, line.find('=')).substr(2));
    EXPECT_EQ(offered, table_names());
}

}  // namespace
}  // namespace qor
