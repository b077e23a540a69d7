#include "cli/command_line.h"

#include "support/child_process.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
        test::run_child({.argv = {"/bin/sh", "-c",
                                  std::string("command -v groff >/dev/null || exit 77; groff -man "
                                              "-Tutf8 -ww -z '") +
                                      path + "'"}});
    if (outcome.exit_status == 77)
        GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_status, 0);
}

// What the completion function offers for the words typed so far, called as bash calls it.
std::string complete(const std::vector<std::string>& words)
{
    std::string script = "source \"$QOR_COMPLETION\"; COMP_WORDS=(QOR-dialogs";
    for (const std::string& word : words)
        script += " '" + word + "'";
    script += "); COMP_CWORD=" + std::to_string(words.size()) + "; _qor_dialogs; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return test::run_child({.argv = {"/bin/bash", "-c", script}}).out;
}

TEST(BashCompletion, OffersEveryOptionThatDoesSomething)
{
    ASSERT_NE(std::getenv("QOR_COMPLETION"), nullptr);
    std::set<std::string> offered;
    std::istringstream lines(complete({"--"}));
    for (std::string line; std::getline(lines, line);)
        offered.insert(line.substr(0, line.find('=')).substr(2));
    std::set<std::string> working;
    for (const OptionSpec& spec : option_table()) {
        if (spec.group != OptionGroup::Compatibility)
            working.insert(std::string(spec.name));
    }
    EXPECT_EQ(offered, working);
}

std::vector<std::string> offered_lines(const std::vector<std::string>& words)
{
    std::vector<std::string> offered;
    std::istringstream lines(complete(words));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.push_back(line);
    return offered;
}

std::string offered_name(const std::string& word)
{
    return word.substr(2, word.find('=') - 2);
}

std::vector<const OptionSpec*> dialog_specs()
{
    std::vector<const OptionSpec*> dialogs;
    for (const OptionSpec& spec : option_table())
        if (spec.type == OptionType::Dialog)
            dialogs.push_back(&spec);
    return dialogs;
}

TEST(BashCompletion, OffersTheDialogsFirstAndThenWhatTheChosenOneReads)
{
    ASSERT_NE(std::getenv("QOR_COMPLETION"), nullptr);
    const std::vector<const OptionSpec*> dialogs = dialog_specs();
    // Nothing typed yet, or a value that only looks like a dialog option: the dialogs lead.
    for (const std::vector<std::string>& typed :
         {std::vector<std::string>{""}, {"--"}, {"--text", "--info", "--"}, {"--text", "=", "--list", ""}}) {
        SCOPED_TRACE(typed.front() + " ... " + typed.back());
        const std::vector<std::string> offered = offered_lines(typed);
        ASSERT_GT(offered.size(), dialogs.size());
        for (std::size_t i = 0; i < dialogs.size(); ++i)
            EXPECT_EQ(offered[i], "--" + std::string(dialogs[i]->name));
    }
    for (const OptionSpec* dialog : dialogs) {
        const DialogKind kind = std::get<DialogKind>(dialog->target);
        std::set<std::string> reads;
        for (const OptionSpec& spec : option_table())
            if (spec.read_by.has(kind))
                reads.insert(std::string(spec.name));
        for (const std::vector<std::string>& typed :
             {std::vector<std::string>{"--" + std::string(dialog->name), ""},
              {"--title", "T", "--" + std::string(dialog->name), "--width=300", "--"}}) {
            SCOPED_TRACE(typed.back() + " after " + std::string(dialog->name));
            std::set<std::string> offered;
            for (const std::string& word : offered_lines(typed))
                offered.insert(offered_name(word));
            EXPECT_EQ(offered, reads);
        }
    }
}

// An interactive bash on a terminal of its own, with the generated completion loaded: the line it shows
// after a Tab is what a user gets, with bash's own word breaks (it splits "--filename=/tm" at "=") and
// quoting.
class InteractiveBash {
public:
    explicit InteractiveBash(const std::string& directory)
    {
        struct winsize size {};
        size.ws_row = 50;
        size.ws_col = 500;
        pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
        if (pid_ < 0)
            throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0)
                _exit(127);
            // No start-up file of this machine or user, no bracketed paste codes in the output.
            setenv("TERM", "dumb", 1);
            setenv("INPUTRC", "/dev/null", 1);
            setenv("HOME", directory.c_str(), 1);
            setenv("PS1", "$ ", 1);
            unsetenv("BASH_ENV");
            unsetenv("ENV");
            execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ctrl+T prints the line being edited between markers that the typed text itself never holds.
        // Every match on a line of its own, all of them at once, without asking first.
        run("bind 'set enable-bracketed-paste off'; bind 'set completion-display-width 0'; "
            "bind 'set page-completions off'; bind 'set completion-query-items -1'; source \"$QOR_COMPLETION\"; "
            "bind -x '\"\\C-t\": printf \"\\n%s%s<%s>\\n\" @ @ \"$READLINE_LINE\"'");
    }
    ~InteractiveBash()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(terminal_);
    }
    InteractiveBash(const InteractiveBash&) = delete;
    InteractiveBash& operator=(const InteractiveBash&) = delete;

    void run(const std::string& command)
    {
        type(command + "; echo DONE''$?\n");
        read_until(std::regex("DONE0\r?\n"));
    }

    // The command line after typing `typed` and one Tab; the line is then cleared for the next one.
    std::string line_after_tab(const std::string& typed)
    {
        type(typed + "\t\x14");
        const std::string line = read_until(std::regex("@@<([^>]*)>\r?\n"));
        type("\x15");
        return line;
    }

    // What two Tabs list after `typed`, in the order bash shows them; the line is then cleared.
    std::vector<std::string> listed_after_two_tabs(const std::string& typed)
    {
        type(typed + "\t\t\x14");
        read_until(std::regex("@@<([^>]*)>\r?\n"));
        std::vector<std::string> listed;
        std::istringstream lines(last_read_);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("--", 0) == 0)
                listed.push_back(line);
        }
        type("\x15");
        return listed;
    }

private:
    void type(const std::string& keys)
    {
        if (write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("cannot type into the terminal");
    }

    // The first group of the pattern once bash has printed it; fails the test after a generous limit.
    std::string read_until(const std::regex& pattern)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::smatch found;
            if (std::regex_search(output_, found, pattern)) {
                const std::string first = found.size() > 1 ? found[1].str() : std::string();
                last_read_ = found.prefix();
                output_ = found.suffix();
                return first;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            struct pollfd ready {
                terminal_, POLLIN, 0
            };
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                ADD_FAILURE() << "bash never printed what was awaited; it printed: " << output_;
                return {};
            }
            char chunk[4096];
            const ssize_t count = read(terminal_, chunk, sizeof chunk);
            if (count <= 0) {
                ADD_FAILURE() << "bash ended; it printed: " << output_;
                return {};
            }
            output_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    pid_t pid_ = -1;
    int terminal_ = -1;
    std::string output_{};
    std::string last_read_{};  // what came before the last awaited text
};

TEST(BashCompletion, ATabCompletesWhatTheOptionTakes)
{
    ASSERT_NE(std::getenv("QOR_COMPLETION"), nullptr);
    const test::ScratchDir folder;
    folder.write("alpha.txt", "");
    folder.write("sub folder/inner.txt", "");
    InteractiveBash bash(folder.path());
    const std::pair<const char*, const char*> cases[] = {
        {"--pul", "--pulsate "},
        {"--tit", "--title="},
        {"--wid", "--width="},     // not --width-chars, which does nothing
        {"--di", "--directory "},  // nor --display
        {"--filename=al", "--filename=alpha.txt "},
        {"--filename al", "--filename alpha.txt "},
        {"--filename=su", "--filename=sub\\ folder/"},
        {"--filename=sub\\ folder/", "--filename=sub\\ folder/inner.txt "},
        {"--filename='sub folder/i", "--filename='sub folder/inner.txt' "},
        {"--filename=/et", "--filename=/etc/"},
        {"--width=", "--width="},  // a number: nothing to offer
        {"--width 1", "--width 1"},
        {"--title=al", "--title=al"},      // free text
        {"--pulsate al", "--pulsate al"},  // a flag takes no value: this is a row
        {"--display :0 --pul", "--display :0 --pulsate "},
        {"--print-column=", "--print-column=ALL "},
        {"--print-column ", "--print-column ALL "},
        {"--scale --max", "--scale --max-value="},
        {"--entry --pul", "--entry --pul"},                   // the entry has no bar to pulse
        {"--text --info --pul", "--text --info --pulsate "},  // "--info" is the text here, not a dialog
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(bash.line_after_tab(std::string("QOR-dialogs ") + typed), std::string("QOR-dialogs ") + shown);
    }
    // Where "=" does not break words, the option and its value reach the completion as one word.
    bash.run("COMP_WORDBREAKS=${COMP_WORDBREAKS//=}");
    EXPECT_EQ(bash.line_after_tab("QOR-dialogs --filename=al"), "QOR-dialogs --filename=alpha.txt ");
}

TEST(BashCompletion, TwoTabsListTheDialogsFirstAndThenOnlyWhatTheDialogReads)
{
    ASSERT_NE(std::getenv("QOR_COMPLETION"), nullptr);
    const test::ScratchDir folder;
    InteractiveBash bash(folder.path());
    const std::vector<std::string> dialogs = {"--info",           "--warning", "--error", "--question", "--progress",
                                              "--file-selection", "--entry",   "--list",  "--scale"};
    // The first Tab after the name gives what every option begins with, as readline gives the part that all
    // matches share; the next two list them.
    EXPECT_EQ(bash.line_after_tab("QOR-dialogs "), "QOR-dialogs --");
    const std::vector<std::string> first = bash.listed_after_two_tabs("QOR-dialogs --");
    ASSERT_GT(first.size(), dialogs.size());
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + dialogs.size()), dialogs);

    // An information message has no Cancel button, and no other dialog's options.
    EXPECT_EQ(bash.listed_after_two_tabs("QOR-dialogs --info --text Hi --"),
              (std::vector<std::string>{"--title=", "--text=", "--ok-label=", "--width=", "--height=", "--timeout=",
                                        "--no-wrap", "--no-markup"}));
    // A list's own options come first, the common ones last.
    const std::vector<std::string> list = bash.listed_after_two_tabs("QOR-dialogs --list --");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "--column=");
    EXPECT_EQ(list.back(), "--no-markup");
    for (const std::string absent : {"--pulsate", "--save", "--entry-text=", "--value=", "--info", "--list"})
        EXPECT_EQ(std::count(list.begin(), list.end(), absent), 0) << absent;
}

}  // namespace
}  // namespace qor
