#include "progress/stdin_reader.h"

#include "progress/line_channel.h"
#include "progress/progress_line.h"
#include "support/stdin_pipe.h"
#include "support/threads.h"
#include "support/wait.h"

#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qor {
namespace {

using namespace std::chrono_literals;

// A write to the pipe, or a pause between writes (an empty chunk) so the reader sees separate reads.
using Chunks = std::vector<std::string>;

using test::thread_ids;

// The system call the thread is waiting in, or -1 once it has gone.
long waiting_in(const std::string& tid)
{
    return test::waiting_in(tid).call;
}

// True while the thread sits in read on descriptor 0.
bool blocked_in_stdin_read(const std::string& tid)
{
    const test::WaitingIn waiting = test::waiting_in(tid);
    return waiting.call == SYS_read && waiting.first_argument == "0x0";
}

bool thread_gone(const std::string& tid)
{
    return access(("/proc/self/task/" + tid).c_str(), F_OK) != 0;
}

// Another thread makes these conditions true.
bool wait_until(const std::function<bool()>& condition)
{
    return test::wait_until(condition, test::wait_limit, test::WhileWaiting::Sleep);
}

// Everything the channel hands over, in the order it came, checked against the consumer contract as it
// comes: nothing after the end, and no main-loop turn while a line's effect is still unshown.
struct Recorder : LineConsumer {
    std::vector<std::string> lines{};
    int ends = 0;
    int failures = 0;
    std::exception_ptr failure{};
    bool called_after_end = false;
    bool lines_not_shown = false;  // lines taken since the last end_slice
    int slices = 0;
    std::function<void(std::string_view)> on_line{};
    std::function<void()> on_done{};

    void take_line(std::string_view line) override
    {
        note_call();
        lines.emplace_back(line);
        lines_not_shown = true;
        if (on_line)
            on_line(line);
    }
    void end_slice() override
    {
        note_call();
        lines_not_shown = false;
        ++slices;
    }
    void end_of_input() override
    {
        note_call();
        lines_not_shown = false;
        ++ends;
        if (on_done)
            on_done();
    }
    void input_failed(std::exception_ptr why) noexcept override
    {
        note_call();
        ++failures;
        failure = why;
        if (on_done)
            on_done();
    }

private:
    void note_call() { called_after_end = called_after_end || ends + failures > 0; }
};

bool is_out_of_memory(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The process's address space limited to what it has, room for one more thread's stack, and a little more.
void limit_address_space_to_one_more_thread()
{
    pthread_attr_t defaults;
    std::size_t stack = 0;
    pthread_getattr_default_np(&defaults);
    pthread_attr_getstacksize(&defaults, &stack);
    pthread_attr_destroy(&defaults);
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t size_kib = 0;
    while (status >> key && key != "VmSize:")
        status.ignore(1 << 10, '\n');
    status >> size_kib;
    const rlim_t limit = size_kib * 1024 + stack + (1 << 20);
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
}

// Reads standard input into a recorder until the channel gives up; exits 0 if that was for want of memory.
// Unused under the sanitizers, which skip the test below.
[[noreturn, maybe_unused]] void read_until_memory_runs_out(int input)
{
    alarm(60);  // a fault must not hang the test
    dup2(input, STDIN_FILENO);
    Glib::init();
    Recorder recorder;
    LineChannel& channel = open_line_channel(recorder);
    const auto loop = Glib::MainLoop::create();
    recorder.on_done = [loop] { loop->quit(); };
    limit_address_space_to_one_more_thread();
    spawn_stdin_reader(channel);
    loop->run();
    const bool reported = recorder.failures == 1 && recorder.ends == 0 && is_out_of_memory(recorder.failure);
    std::_Exit(reported && recorder.lines.empty() ? 0 : 1);
}

// The reader running out of memory in the middle of a long line: the failure reaches the consumer in place
// of the end of input, and the process goes on. Real exhaustion, made by an address-space limit that leaves
// room for the reader's stack and little more (so the reader cannot get an allocation arena of its own).
TEST(StdinReaderDeathTest, RunningOutOfMemoryReachesTheConsumer)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own and report its exhaustion themselves";
#else
    std::FILE* digits = std::tmpfile();
    ASSERT_NE(digits, nullptr);
    const std::string line(16 << 20, '7');
    ASSERT_EQ(std::fwrite(line.data(), 1, line.size(), digits), line.size());
    std::fflush(digits);
    std::rewind(digits);
    EXPECT_EXIT(read_until_memory_runs_out(fileno(digits)), ::testing::ExitedWithCode(0), "");
    std::fclose(digits);
#endif
}

// The reader on a real pipe that stands in for standard input, with the real thread and a real main loop.
class StdinReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Glib::init();
        open_input();
    }

    void TearDown() override
    {
        // The recorders die with the test; their channels live on and must not reach them.
        for (LineChannel* channel : channels_)
            channel->close();
    }

    // A fresh pipe on descriptor 0.
    void open_input()
    {
        input_.reset();
        input_ = std::make_unique<test::StdinPipe>();
    }

    void write_input(const std::string& bytes) { input_->write(bytes); }
    void close_input() { input_->close_input(); }

    // The channel as the dialog opens it, with its reader; reader_ names the reader's thread.
    LineChannel& start_reader(Recorder& recorder)
    {
        const std::set<std::string> before = thread_ids();
        LineChannel& channel = open_line_channel(recorder);
        channels_.push_back(&channel);
        spawn_stdin_reader(channel);
        reader_.clear();
        EXPECT_TRUE(wait_until([&] {
            for (const std::string& id : thread_ids())
                if (before.count(id) == 0)
                    reader_ = id;
            return !reader_.empty();
        }));
        return channel;
    }

    // Runs the main loop until the end-of-input call (or the failure), then, after an end, on until the
    // reader has ended too, so that anything it handed over after the end is caught. False if the watchdog
    // had to stop it.
    bool deliver(Recorder& recorder)
    {
        const auto loop = Glib::MainLoop::create();
        recorder.on_done = [loop] { loop->quit(); };
        bool in_time = true;
        sigc::connection watchdog = Glib::signal_timeout().connect(
            [&] {
                in_time = false;
                loop->quit();
                return false;
            },
            static_cast<unsigned int>(std::chrono::milliseconds(test::wait_limit).count()));
        loop->run();
        watchdog.disconnect();
        if (recorder.ends > 0)
            in_time = in_time && test::wait_until([&] { return thread_gone(reader_); });
        test::drain_main_loop();
        recorder.on_done = {};
        return in_time;
    }

    void feed(const Chunks& chunks, Recorder& recorder)
    {
        start_reader(recorder);
        std::thread writer([this, &chunks] {
            for (const std::string& chunk : chunks) {
                if (chunk.empty())
                    std::this_thread::sleep_for(30ms);
                else
                    write_input(chunk);
            }
            close_input();
        });
        EXPECT_TRUE(deliver(recorder));
        writer.join();
    }

    std::unique_ptr<test::StdinPipe> input_;
    std::string reader_{};
    std::vector<LineChannel*> channels_{};
};

TEST_F(StdinReader, CutsTheInputIntoLines)
{
    const std::string long_line(100000, 'x');
    const std::string huge(3 * max_line_bytes, '0');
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
        // Past the limit only what decides the line's effect is kept, and reading goes on after it.
        {"endless zeros, then lines", {huge, huge + "42\n7\n"}, {"42", "7"}},
        {"endless bytes of nothing", {std::string(huge.size(), '\0'), "\n9"}, {"", "9"}},
        {"endless label", {"# " + huge, huge + "\n8\n"}, {"#" + huge.substr(0, max_line_bytes), "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_input();
        Recorder recorder;
        feed(c.chunks, recorder);
        EXPECT_TRUE(recorder.lines == c.lines);  // not EXPECT_EQ: megabytes of lines are no message
        EXPECT_EQ(recorder.lines.size(), c.lines.size());
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_EQ(recorder.failures, 0);
        EXPECT_FALSE(recorder.called_after_end);
    }
}

TEST_F(StdinReader, LinesQueuedBeforeTheLoopRunsComeInOrderBeforeTheEnd)
{
    Recorder recorder;
    start_reader(recorder);
    write_input("10\n20\n# label\n30");
    close_input();
    ASSERT_TRUE(wait_until([&] { return thread_gone(reader_); }));  // all queued, and the end marked
    EXPECT_TRUE(deliver(recorder));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"10", "20", "# label", "30"}));
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_FALSE(recorder.called_after_end);
}

std::atomic<int> interruptions{0};

void count_interruption(int)
{
    ++interruptions;
}

TEST_F(StdinReader, ASignalWhileWaitingIsNotTheEndOfInput)
{
    // No SA_RESTART: the blocked read really returns with EINTR.
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = count_interruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    interruptions = 0;

    Recorder recorder;
    start_reader(recorder);
    ASSERT_TRUE(wait_until([&] { return blocked_in_stdin_read(reader_); }));
    ASSERT_EQ(syscall(SYS_tgkill, getpid(), std::stoi(reader_), SIGUSR1), 0);
    ASSERT_TRUE(wait_until([] { return interruptions > 0; }));
    // Back in read, waiting for the rest of the input.
    EXPECT_TRUE(wait_until([&] { return blocked_in_stdin_read(reader_); }));

    write_input("42\n");
    close_input();
    EXPECT_TRUE(deliver(recorder));
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"42"});
    EXPECT_EQ(recorder.ends, 1);
}

std::string flood_line(int i)
{
    return (i % 100 == 99 ? "# " : "") + std::to_string(i);
}

// A flood that is all there before the loop runs: one main-loop turn must not swallow it, or nothing else
// (drawing, input, timers) gets a turn until the last line is taken; and every turn it does get has to find
// the effect of the lines so far shown.
TEST_F(StdinReader, AFloodLeavesTheMainLoopItsTurns)
{
    constexpr int total = 1000000;
    Recorder recorder;
    start_reader(recorder);
    std::string block;
    for (int i = 0; i < total; ++i)
        block += flood_line(i) + "\n";
    std::thread writer([this, &block] {
        write_input(block);
        close_input();
    });

    int turns_with_lines_unshown = 0;
    std::vector<std::size_t> seen_by_redraw;   // at the priority GTK paints with
    std::vector<std::size_t> seen_by_default;  // at the priority input events come with
    const auto turn = [&](std::vector<std::size_t>& seen) {
        seen.push_back(recorder.lines.size());
        turns_with_lines_unshown += recorder.lines_not_shown;
        return true;
    };
    sigc::connection redraw =
        Glib::signal_timeout().connect([&] { return turn(seen_by_redraw); }, 1, Glib::PRIORITY_HIGH_IDLE + 20);
    sigc::connection input =
        Glib::signal_timeout().connect([&] { return turn(seen_by_default); }, 1, Glib::PRIORITY_DEFAULT);
    EXPECT_TRUE(deliver(recorder));
    redraw.disconnect();
    input.disconnect();
    writer.join();

    ASSERT_EQ(recorder.lines.size(), std::size_t{total});
    int out_of_order = 0;
    for (int i = 0; i < total; ++i)
        out_of_order += recorder.lines[static_cast<std::size_t>(i)] != flood_line(i);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(turns_with_lines_unshown, 0);
    const auto mid_flood = [](const std::vector<std::size_t>& seen) {
        return std::any_of(seen.begin(), seen.end(), [](std::size_t n) { return n > 0 && n < total; });
    };
    EXPECT_TRUE(mid_flood(seen_by_redraw));
    EXPECT_TRUE(mid_flood(seen_by_default));
}

// Writes lines "0", "1", ... without blocking until the pipe is full and the reader has stopped taking
// them; returns how many bytes went in.
std::size_t fill_while_the_reader_takes(int write_end, const std::string& reader, std::string& sent)
{
    fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);
    std::string block;
    std::size_t written = 0;
    for (int next = 0; written < (std::size_t{64} << 20);) {
        if (block.empty()) {
            for (int i = 0; i < 1000; ++i)
                block += std::to_string(next++) + "\n";
        }
        const ssize_t put = write(write_end, block.data(), block.size());
        if (put > 0) {
            sent.append(block, 0, static_cast<std::size_t>(put));
            block.erase(0, static_cast<std::size_t>(put));
            written += static_cast<std::size_t>(put);
            continue;
        }
        // Full: done once the reader waits for room in the queue rather than for input.
        if (waiting_in(reader) == SYS_futex)
            break;
        std::this_thread::sleep_for(1ms);
    }
    fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) & ~O_NONBLOCK);
    return written;
}

// A job that reports at a steady pace: the GUI, awake while lines keep coming, looks for them itself rather
// than being woken for each, and none is lost or comes late, nor does the end.
TEST_F(StdinReader, LinesAtASteadyPaceAllComeAndTheEndAfterThem)
{
    Recorder recorder;
    start_reader(recorder);
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i)
        expected.push_back(std::to_string(i % 100));
    std::thread writer([this, &expected] {
        for (const std::string& line : expected) {
            write_input(line + "\n");
            std::this_thread::sleep_for(1ms);
        }
        close_input();
    });
    EXPECT_TRUE(deliver(recorder));
    writer.join();
    EXPECT_EQ(recorder.lines, expected);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_FALSE(recorder.called_after_end);
    EXPECT_FALSE(recorder.lines_not_shown);
    std::printf("# %zu lines a millisecond apart came in %d slices\n", expected.size(), recorder.slices);
}

TEST_F(StdinReader, AProducerFasterThanTheGuiIsHeldBackWithoutLosingALine)
{
    Recorder recorder;
    start_reader(recorder);
    std::string sent;
    // The main loop does not run: nothing takes lines out of the queue.
    const std::size_t written = fill_while_the_reader_takes(input_->write_end(), reader_, sent);
    EXPECT_LT(written, std::size_t{8} << 20);  // a queue without bound would have taken all 64 MiB
    EXPECT_FALSE(thread_gone(reader_));

    close_input();
    EXPECT_TRUE(deliver(recorder));
    std::string received;
    for (const std::string& line : recorder.lines)
        received += line + "\n";
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(StdinReader, AClosedChannelHandsOverNothingMore)
{
    for (const bool queue_full : {false, true}) {
        SCOPED_TRACE(queue_full ? "reader held back by a full queue" : "reader waiting for input");
        open_input();
        Recorder recorder;
        LineChannel& channel = start_reader(recorder);
        if (queue_full) {
            std::string sent;
            fill_while_the_reader_takes(input_->write_end(), reader_, sent);
        } else {
            write_input("1\n2\n");
            ASSERT_TRUE(wait_until([&] { return blocked_in_stdin_read(reader_); }));
        }
        channel.close();
        // What the reader gets from now on goes nowhere, and it stops. (With the pipe full, more input
        // would only wait for a reader that is gone.)
        std::thread late([this, queue_full] {
            if (!queue_full)
                write_input("3\n");
            close_input();
        });
        late.join();
        // The main loop runs until the reader has gone, and once more for anything it handed over before.
        EXPECT_TRUE(test::wait_until([&] { return thread_gone(reader_); }));
        test::drain_main_loop();
        EXPECT_TRUE(recorder.lines.empty());
        EXPECT_EQ(recorder.ends + recorder.failures, 0);
    }
}

// A consumer that runs out of memory in the middle of the input: the failure reaches it once, in place of
// everything after it, and the reader stops although input keeps coming.
TEST_F(StdinReader, AConsumerThatThrowsGetsTheFailureAndNothingMore)
{
    Recorder recorder;
    start_reader(recorder);
    recorder.on_line = [](std::string_view line) {
        if (line == "3")
            throw std::bad_alloc();
    };
    write_input("1\n2\n3\n4\n");
    EXPECT_TRUE(deliver(recorder));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(recorder.failures, 1);
    EXPECT_EQ(recorder.ends, 0);
    EXPECT_FALSE(recorder.called_after_end);
    bool out_of_memory = false;
    try {
        std::rethrow_exception(recorder.failure);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    EXPECT_TRUE(out_of_memory);
    std::thread late([this] { write_input("5\n6\n"); });
    EXPECT_TRUE(wait_until([&] { return thread_gone(reader_); }));
    late.join();
}

// What the splitter makes of input, cut into lines one way or another.
std::vector<std::string> split(const Chunks& chunks, std::size_t limit)
{
    LineSplitter splitter(limit);
    std::string out;
    for (const std::string& chunk : chunks)
        splitter.feed(chunk, out);
    splitter.finish(out);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

TEST(LineSplitter, ALineOverTheLimitKeepsWhatDecidesItsEffect)
{
    const struct {
        const char* name;
        Chunks chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {"at the limit, whole", {"12345678\n#abcdefgh\n"}, {"12345678", "#abcdefgh"}},
        {"label keeps the start of its text", {"#abcdefghijk\n"}, {"#abcdefgh"}},
        {"blanks after # take no room", {"#      abcdefghij\n"}, {"#abcdefgh"}},
        {"label of blanks only", {"#", "            ", "     \n"}, {"#"}},
        {"a character the cut would split goes whole",
         {"#abcdefg\xc3\xa9xyz\n", "#abcdef\xe2\x82\xac\n", "#abcdefg\xe2\x82\xac\n"},
         {"#abcdefg", "#abcdef", "#abcdefg"}},
        {"nothing after the cut, however the bytes come", {"#abcdefg", "\xc3", "\xa9", "x", "yz\n"}, {"#abcdefg"}},
        {"a character that fits stays",
         {"#abcdef\xc3\xa9\n", "#abcdef\xc3\xa9z\n"},
         {"#abcdef\xc3\xa9", "#abcdef\xc3\xa9"}},
        {"leading zeros", {"0000000000000042\n"}, {"42"}},
        {"value over an int", {"9999999999999999\n"}, {"2147483647"}},
        {"digits then blanks", {"50", "          \r \r\n"}, {"50"}},
        {"digits then anything else", {"50         x\n", "123456789 9\n"}, {"", ""}},
        {"anything else", {"abcdefghijkl\n", "            5\n"}, {"", ""}},
        {"over the limit in many pieces", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\n"}, {"123456789"}},
        {"last line without newline", {"#abcdefghijkl"}, {"#abcdefgh"}},
        {"lines after it whole", {std::string(20, '7') + "\n1\n#x\n"}, {"2147483647", "1", "#x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.chunks, 8), c.lines);
    }
}

}  // namespace
}  // namespace qor
