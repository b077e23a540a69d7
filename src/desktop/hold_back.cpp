/*
 * Decides from flags and the times its caller passes in whether a key is held back. Presses noted
 * before arrive set typing_, which arrive turns into holding_; a long enough pause clears it,
 * noticed at the next press or by end_if_quiet. held_ outlives holding_, so a held press and its
 * release are swallowed together.
 */
#include "desktop/hold_back.h"

namespace qor {
namespace {

constexpr std::int64_t quiet_us = std::int64_t{typing_quiet_ms} * 1000;

}  // namespace

bool HoldBack::quiet_before(std::uint32_t time, std::int64_t local_us) const
{
    // The signed difference survives the wrap: from 0xFFFFFF00 to 0x00000200 is 768 ms, which is
    // quiet.
    if (press_time_known_)
        return static_cast<std::int32_t>(time - last_press_) >= static_cast<std::int32_t>(typing_quiet_ms);
    return local_us - last_press_local_ >= quiet_us;
}

void HoldBack::pressed(std::uint32_t time, std::int64_t local_us)
{
    press_time_known_ = true;
    last_press_ = time;
    last_press_local_ = local_us;
    if (!arrived_)
        typing_ = true;
}

void HoldBack::note_press(std::uint32_t time, std::int64_t local_us)
{
    // Tested before pressed() overwrites the time it compares with.
    if (holding_ && quiet_before(time, local_us))
        holding_ = false;
    pressed(time, local_us);
}

void HoldBack::note_earlier_press(std::optional<std::uint32_t> time, std::int64_t local_us)
{
    if (press_time_known_ || arrived_)
        return;
    press_time_known_ = time.has_value();
    last_press_ = time.value_or(0);
    last_press_local_ = local_us;
    typing_ = true;
}

void HoldBack::arrive(std::int64_t local_us)
{
    if (arrived_)
        return;
    arrived_ = true;
    arrival_local_ = local_us;
    holding_ = typing_;
}

bool HoldBack::hold_press(unsigned key, std::uint32_t time, std::int64_t local_us)
{
    // Too large for the bitsets, so the current state alone decides.
    if (key >= held_.size())
        return holding_;
    // A key that is held down repeats its press: it stays held back until released.
    if (held_.test(key))
        return true;
    if (holding_ && quiet_before(time, local_us))
        holding_ = false;
    if (!sees_every_window_) {
        // A press 300 ms after arrival starts the hold-back and is itself held.
        if (arrived_ && !holding_ && local_us - arrival_local_ < quiet_us)
            holding_ = true;
        pressed(time, local_us);
    }
    down_.set(key);
    if (!holding_)
        return false;
    held_.set(key);
    return true;
}

bool HoldBack::hold_release(unsigned key, std::int64_t local_us)
{
    if (key >= held_.size())
        return holding_;
    // Released without a press since the dialog got the keyboard: it was down as the keyboard came.
    if (!sees_every_window_ && arrived_ && !down_.test(key) && local_us - arrival_local_ < quiet_us) {
        holding_ = true;
        if (local_us > last_press_local_)
            last_press_local_ = local_us;
        // A release brings no display time, so the next quiet test uses the local clock.
        press_time_known_ = false;
    }
    down_.reset(key);
    if (!held_.test(key))
        return false;
    held_.reset(key);
    return true;
}

bool HoldBack::end_if_quiet(std::int64_t local_us)
{
    if (!holding_ || local_us - last_press_local_ < quiet_us)
        return false;
    holding_ = false;
    return true;
}

}  // namespace qor
