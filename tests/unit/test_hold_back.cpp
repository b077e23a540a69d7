/*
 * Replays scripted timelines against HoldBack, which decides whether a key that reaches a dialog
 * acts or is held back because someone was still typing. Each case is a list of steps that play()
 * turns into calls on one object, in the order written, checking the answers as it goes. The first
 * test builds the object for a display that reports the presses of every window, the second for
 * one where the dialog sees only its own keys. Times are written around the quiet interval, so the
 * cases keep to its edges if that constant changes.
 */
#include "desktop/hold_back.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor {
namespace {

// What happens to a dialog, in order: each step at a moment in milliseconds, which is the display's time and, a
// thousand times over, this process's clock alike.
struct Step {
    // Anywhere is a press reported whichever window got it. Earlier is a press known only by this
    // process's clock, EarlierAt one that also has the display's time. Quiet presses nothing: it
    // asks whether the hold-back ends at that moment.
    enum Kind { Anywhere, Earlier, EarlierAt, Arrive, Press, Release, Quiet } kind;
    std::int64_t ms;
    unsigned key = 0;
    bool held = false;  // for Press and Release: whether the dialog's event is held back; for Quiet: whether it ended
};

// The edge is exact: a press quiet - 1 ms after the last one is still held back, one quiet ms
// after it acts.
constexpr std::int64_t quiet = typing_quiet_ms;

// All steps of a case act on the same object, so each expected answer depends on the steps before
// it. A failed expectation does not stop the replay, and later steps may then fail as a
// consequence.
void play(bool every_window, const std::vector<Step>& steps)
{
    HoldBack hold_back(every_window);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        // The cast keeps the low 32 bits, as the display's time does: 0x100000010 becomes 0x10.
        // The local time below stays 64 bits wide and does not wrap.
        const auto time = static_cast<std::uint32_t>(step.ms);
        const std::int64_t local = step.ms * 1000;
        switch (step.kind) {
        case Step::Anywhere:
            hold_back.note_press(time, local);
            break;
        case Step::Earlier:
            // Without a time from the display, only the local moment is there to weigh later keys
            // against.
            hold_back.note_earlier_press(std::nullopt, local);
            break;
        case Step::EarlierAt:
            // The local moment is 300 ms after the press, in microseconds. A key at 1000 + quiet
            // therefore comes quiet ms after the press by the display's time, but only quiet - 300
            // ms after it was learnt of; the case expects it to act.
            hold_back.note_earlier_press(time, local + 300'000);
            break;
        case Step::Arrive:
            hold_back.arrive(local);
            break;
        case Step::Press:
            EXPECT_EQ(hold_back.hold_press(step.key, time, local), step.held);
            break;
        case Step::Release:
            EXPECT_EQ(hold_back.hold_release(step.key, local), step.held);
            break;
        case Step::Quiet:
            // True means that this call ended the hold-back, false that it goes on.
            EXPECT_EQ(hold_back.end_if_quiet(local), step.held);
            break;
        }
    }
}

// Where the display reports the keys of every window, the press a dialog gets comes after the report of it.
TEST(HoldBack, WhereEveryWindowsKeysAreReported)
{
    // A press that is held back starts the wait anew, its release does not. In the second case the
    // press at 1060 + quiet - 1 is held back and released at 1060 + quiet + 30; the press at 1060
    // + 2 * quiet comes quiet + 1 ms after the last press and acts, though only quiet - 30 ms have
    // passed since the release.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"nobody typing: a key right after the map acts",
         {{Step::Arrive, 1000}, {Step::Anywhere, 1001}, {Step::Press, 1001, 36, false}}},
        {"typing up to the map: held back until the keyboard is quiet",
         {{Step::Anywhere, 1000},
          {Step::Arrive, 1050},
          {Step::Anywhere, 1060},
          {Step::Press, 1060, 36, true},
          {Step::Release, 1100, 36, true},
          {Step::Anywhere, 1060 + quiet - 1},
          {Step::Press, 1060 + quiet - 1, 36, true},
          {Step::Release, 1060 + quiet + 30, 36, true},
          {Step::Anywhere, 1060 + 2 * quiet},
          {Step::Press, 1060 + 2 * quiet, 36, false}}},
        {"a key that answered the dialog before counts whatever had the keyboard",
         {{Step::Earlier, 1000}, {Step::Arrive, 1300}, {Step::Anywhere, 1350}, {Step::Press, 1350, 36, true}}},
        // This process learnt of the press 300 ms late: the display's time of it decides, not that moment.
        {"the display's time of a press before the watch weighs the keys after it",
         {{Step::EarlierAt, 1000}, {Step::Arrive, 1300}, {Step::Anywhere, 1000 + quiet}, {Step::Press, 1000 + quiet}}},
        {"a press before the watch, then one too soon after it",
         {{Step::EarlierAt, 1000},
          {Step::Arrive, 1300},
          {Step::Anywhere, 1000 + quiet - 1},
          {Step::Press, 1000 + quiet - 1, 36, true}}},
        {"an earlier press long before the watch is not typing",
         {{Step::Arrive, 1000}, {Step::Anywhere, 1001}, {Step::Press, 1001, 36, false}}},
        {"quiet by this process's clock ends the hold-back without a key",
         {{Step::Anywhere, 1000},
          {Step::Arrive, 1010},
          {Step::Quiet, 1000 + quiet - 1, 0, false},
          {Step::Quiet, 1000 + quiet, 0, true},
          {Step::Anywhere, 1000 + quiet + 5},
          {Step::Press, 1000 + quiet + 5, 36, false}}},
        {"a key held down through the end stays held back until released",
         {{Step::Anywhere, 1000},
          {Step::Arrive, 1010},
          {Step::Press, 1020, 50, true},
          {Step::Quiet, 2000, 0, true},
          {Step::Press, 2030, 50, true},  // its repeats
          {Step::Release, 2100, 50, true},
          {Step::Anywhere, 2200},
          {Step::Press, 2200, 50, false}}},
        {"the display's time wraps around",
         {{Step::Anywhere, 0xFFFFFF00},
          {Step::Arrive, 0xFFFFFF10},
          {Step::Anywhere, 0x100000000 + 0x10},
          {Step::Press, 0x100000000 + 0x10, 36, true},
          {Step::Release, 0x100000000 + 0x40, 36, true},
          {Step::Anywhere, 0x100000000 + 0x10 + quiet},
          {Step::Press, 0x100000000 + 0x10 + quiet, 36, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the case that wraps, the display's time goes from 0xFFFFFF00 to 0x10. The unsigned
        // difference is 0x110, or 272 ms, so the key counts as typing; a signed or wider
        // subtraction would see a huge step backwards.
        play(true, c.steps);
    }
}

// Where the dialog sees only its own keys, the keyboard's arrival is what they are weighed against.
TEST(HoldBack, WhereOnlyTheDialogsOwnKeysAreSeen)
{
    // No step here reports a press elsewhere, so the arrival takes the place of the last press: a
    // key 60 ms after it is held back, one quiet ms after it acts. A release whose press the
    // dialog never held back is let through, as with key 27 at 1040.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a person who reads, then answers: acts", {{Step::Arrive, 1000}, {Step::Press, 1000 + quiet, 36, false}}},
        {"a key soon after the keyboard came: held back while the typing goes on",
         {{Step::Arrive, 1000},
          {Step::Press, 1060, 27, true},
          {Step::Release, 1090, 27, true},
          {Step::Press, 1120, 36, true},
          {Step::Release, 1150, 36, true},
          {Step::Press, 1120 + quiet - 1, 36, true},
          {Step::Release, 1120 + quiet + 30, 36, true},
          {Step::Press, 1120 + 2 * quiet, 36, false}}},
        {"a key down as the keyboard came: its release starts the hold-back",
         {{Step::Arrive, 1000},
          {Step::Release, 1040, 27, false},
          {Step::Press, 1100, 36, true},
          {Step::Release, 1130, 36, true},
          {Step::Quiet, 1100 + quiet - 1, 0, false},
          {Step::Quiet, 1100 + quiet, 0, true},
          {Step::Press, 1100 + quiet + 1, 36, false}}},
        {"keys before the keyboard came are not this dialog's to see",
         {{Step::Press, 900, 36, false}, {Step::Arrive, 1000}, {Step::Press, 1000 + quiet, 36, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With false, a press made before the arrival neither is held back nor delays later keys:
        // after one at 900 and an arrival at 1000, a key at 1000 + quiet acts.
        play(false, c.steps);
    }
}

}  // namespace
}  // namespace qor
