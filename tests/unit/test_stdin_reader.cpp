#include "progress/stdin_reader.h"

#include "progress/line_channel.h"
#include "support/stdin_pipe.h"

#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qor {
namespace {

using namespace std::chrono_literals;

// A write to the pipe, or a pause between writes (an empty chunk) so the reader sees separate reads.
using Chunks = std::vector<std::string>;

struct Delivery {
    std::vector<std::string> lines;
    int ends = 0;
    bool called_after_end = false;
    bool watchdog_fired = false;
};

std::set<std::string> thread_ids()
{
    std::set<std::string> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(entry->d_name);
        closedir(dir);
    }
    return ids;
}

// True while the thread sits in read on descriptor 0.
bool blocked_in_stdin_read(const std::string& tid)
{
    std::ifstream file("/proc/self/task/" + tid + "/syscall");
    long number = -1;
    std::string fd;
    file >> number >> fd;
    return number == SYS_read && fd == "0x0";
}

// Generous: sanitizer builds run many times slower.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds limit = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The reader on a real pipe that stands in for standard input, with the real thread and a real main loop.
class StdinReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Glib::init();
        open_input();
    }

    // A fresh pipe on descriptor 0.
    void open_input()
    {
        input_.reset();
        input_ = std::make_unique<test::StdinPipe>();
    }

    void write_input(const std::string& bytes) { input_->write(bytes); }
    void close_input() { input_->close_input(); }

    LineChannel& start_reader()
    {
        LineChannel& channel = open_line_channel();
        channel.wakeup.connect(sigc::mem_fun(channel, &LineChannel::deliver_lines));
        spawn_stdin_reader(channel);
        return channel;
    }

    // Runs the main loop until the end-of-input call, and a little longer to catch anything after it.
    Delivery deliver(LineChannel& channel)
    {
        Delivery delivery;
        const auto loop = Glib::MainLoop::create();
        channel.on_line = [&](const std::string* line) {
            if (delivery.ends > 0)
                delivery.called_after_end = true;
            if (line != nullptr) {
                delivery.lines.push_back(*line);
                return;
            }
            ++delivery.ends;
            Glib::signal_timeout().connect_once([loop] { loop->quit(); }, 100);
        };
        sigc::connection watchdog = Glib::signal_timeout().connect(
            [&] {
                delivery.watchdog_fired = true;
                loop->quit();
                return false;
            },
            10000);
        loop->run();
        watchdog.disconnect();
        channel.on_line = {};
        return delivery;
    }

    Delivery feed(const Chunks& chunks)
    {
        LineChannel& channel = start_reader();
        std::thread writer([this, &chunks] {
            for (const std::string& chunk : chunks) {
                if (chunk.empty())
                    std::this_thread::sleep_for(30ms);
                else
                    write_input(chunk);
            }
            close_input();
        });
        Delivery delivery = deliver(channel);
        writer.join();
        return delivery;
    }

    std::unique_ptr<test::StdinPipe> input_;
};

TEST_F(StdinReader, CutsTheInputIntoLines)
{
    const std::string long_line(10000, 'x');
    std::string counted;
    std::vector<std::string> counted_lines;
    for (int i = 0; i < 2000; ++i) {
        counted += std::to_string(i) + "\n";
        counted_lines.push_back(std::to_string(i));
    }
    const struct {
        const char* name;
        Chunks chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty input", {}, {}},
        {"last line without newline", {"a\nb"}, {"a", "b"}},
        {"empty lines", {"a\n\n\nb\n"}, {"a", "", "", "b"}},
        {"only a newline", {"\n"}, {""}},
        {"carriage return kept", {"50  \r\n#x\r\n"}, {"50  \r", "#x\r"}},
        {"line split across writes", {"ab", "", "c\nd", "", "e"}, {"abc", "de"}},
        {"longer than a read", {long_line + "\n" + long_line}, {long_line, long_line}},
        {"long line in pieces", {long_line, "", long_line + "\nz\n"}, {long_line + long_line, "z"}},
        {"many lines in one write", {counted}, counted_lines},
        {"bytes kept as they are", {std::string("a\0b\n\xff\xfe\n", 7)}, {std::string("a\0b", 3), "\xff\xfe"}},
        {"many wake-ups", {"1\n", "", "2\n", "", "3\n", "", "4"}, {"1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_input();
        const Delivery delivery = feed(c.chunks);
        EXPECT_FALSE(delivery.watchdog_fired);
        EXPECT_EQ(delivery.lines, c.lines);
        EXPECT_EQ(delivery.ends, 1);
        EXPECT_FALSE(delivery.called_after_end);
    }
}

TEST_F(StdinReader, LinesQueuedBeforeTheLoopRunsComeInOrderBeforeTheEnd)
{
    LineChannel& channel = start_reader();
    write_input("10\n20\n# label\n30");
    close_input();
    ASSERT_TRUE(wait_until([&] {
        const std::lock_guard<std::mutex> lock(channel.mutex);
        return channel.input_ended;
    }));
    const Delivery delivery = deliver(channel);
    EXPECT_EQ(delivery.lines, (std::vector<std::string>{"10", "20", "# label", "30"}));
    EXPECT_EQ(delivery.ends, 1);
    EXPECT_FALSE(delivery.called_after_end);
}

std::atomic<int> interruptions{0};

void count_interruption(int)
{
    ++interruptions;
}

TEST_F(StdinReader, ASignalWhileWaitingIsNotTheEndOfInput)
{
    // No SA_RESTART: the blocked read really returns with EINTR.
    struct sigaction action{};
    struct sigaction previous{};
    action.sa_handler = count_interruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    interruptions = 0;

    const std::set<std::string> before = thread_ids();
    LineChannel& channel = start_reader();
    std::string reader;
    ASSERT_TRUE(wait_until([&] {
        for (const std::string& id : thread_ids())
            if (before.count(id) == 0 && blocked_in_stdin_read(id))
                reader = id;
        return !reader.empty();
    }));
    ASSERT_EQ(syscall(SYS_tgkill, getpid(), std::stoi(reader), SIGUSR1), 0);
    ASSERT_TRUE(wait_until([] { return interruptions > 0; }));
    // Back in read, waiting for the rest of the input.
    EXPECT_TRUE(wait_until([&] { return blocked_in_stdin_read(reader); }));

    write_input("42\n");
    close_input();
    const Delivery delivery = deliver(channel);
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(delivery.lines, std::vector<std::string>{"42"});
    EXPECT_EQ(delivery.ends, 1);
}

// A flood already queued in full: one main-loop turn must not swallow it, or nothing else (drawing, input,
// timers) gets a turn until the last line is applied.
TEST_F(StdinReader, AQueuedFloodLeavesTheMainLoopItsTurns)
{
    constexpr int total = 1000000;
    LineChannel& channel = start_reader();
    std::thread writer([this] {
        std::string block;
        for (int i = 0; i < total; ++i)
            block += (i % 100 == 99 ? "# " : "") + std::to_string(i) + "\n";
        write_input(block);
        close_input();
    });
    writer.join();
    ASSERT_TRUE(wait_until([&] {
        const std::lock_guard<std::mutex> lock(channel.mutex);
        return channel.input_ended;
    }));

    int delivered = 0;
    bool in_order = true;
    std::vector<int> seen_by_redraw;   // at the priority GTK paints with
    std::vector<int> seen_by_default;  // at the priority input events come with
    const auto loop = Glib::MainLoop::create();
    channel.on_line = [&](const std::string* line) {
        if (line == nullptr) {
            loop->quit();
            return;
        }
        const std::string expected = (delivered % 100 == 99 ? "# " : "") + std::to_string(delivered);
        in_order = in_order && *line == expected;
        ++delivered;
    };
    sigc::connection redraw = Glib::signal_timeout().connect(
        [&] {
            seen_by_redraw.push_back(delivered);
            return true;
        },
        1, Glib::PRIORITY_HIGH_IDLE + 20);
    sigc::connection input = Glib::signal_timeout().connect(
        [&] {
            seen_by_default.push_back(delivered);
            return true;
        },
        1, Glib::PRIORITY_DEFAULT);
    sigc::connection watchdog = Glib::signal_timeout().connect(
        [&] {
            loop->quit();
            return false;
        },
        20000);
    loop->run();
    redraw.disconnect();
    input.disconnect();
    watchdog.disconnect();
    channel.on_line = {};

    EXPECT_EQ(delivered, total);
    EXPECT_TRUE(in_order);
    const auto mid_flood = [](const std::vector<int>& seen) {
        return std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < total; });
    };
    EXPECT_TRUE(mid_flood(seen_by_redraw));
    EXPECT_TRUE(mid_flood(seen_by_default));
}

TEST_F(StdinReader, AClosedChannelHandsOverNothingMore)
{
    LineChannel& channel = start_reader();
    write_input("1\n2\n");
    ASSERT_TRUE(wait_until([&] {
        const std::lock_guard<std::mutex> lock(channel.mutex);
        return channel.lines.size() == 2;
    }));
    channel.close();
    // The reader is still waiting in read; what it gets now goes nowhere, and it stops.
    write_input("3\n");
    close_input();
    int calls = 0;
    channel.on_line = [&](const std::string*) { ++calls; };
    const auto deadline = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < deadline)
        Glib::MainContext::get_default()->iteration(false);
    channel.on_line = {};
    EXPECT_EQ(calls, 0);
    const std::lock_guard<std::mutex> lock(channel.mutex);
    EXPECT_TRUE(channel.lines.empty());
    EXPECT_FALSE(channel.input_ended);
}

}  // namespace
}  // namespace qor
