#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

namespace qor {

// Keys go on counting as typed for another window until the keyboard has been quiet for this long.
constexpr std::uint32_t typing_quiet_ms = 700;

// What decides, key by key, whether a dialog that just appeared acts on a key or holds it back: a key typed for
// another window must neither answer the dialog nor press its buttons, and a person who reads the dialog and then
// answers it must never wait. Times are the display's (milliseconds that wrap around) and this process's own
// clock (microseconds); nothing here asks the display anything.
//
// Where the display reports the keys pressed on every window (X11), someone typing up to the moment the dialog
// can take the keyboard starts the hold-back. Where the dialog sees only its own keys (Wayland), a key pressed
// within typing_quiet_ms of the dialog getting the keyboard starts it, or one held down as the keyboard came. The
// hold-back ends once the keyboard has been quiet for typing_quiet_ms; a key held down through its end stays held
// back until it is released.
class HoldBack {
public:
    explicit HoldBack(bool sees_every_window) : sees_every_window_(sees_every_window) {}

    // A press on any window, as the display reports it, before the dialog's own event for it.
    void note_press(std::uint32_t time, std::int64_t local_us);
    // A press made before the display began to report them: at the display's time where that is known, and by
    // this process's clock.
    void note_earlier_press(std::optional<std::uint32_t> time, std::int64_t local_us);
    // The dialog can take the keyboard from now on.
    void arrive(std::int64_t local_us);

    // The dialog's own key events: whether each is held back.
    bool hold_press(unsigned key, std::uint32_t time, std::int64_t local_us);
    bool hold_release(unsigned key, std::int64_t local_us);

    // Ends the hold-back when the keyboard has been quiet long enough by this process's clock; true when it ended.
    bool end_if_quiet(std::int64_t local_us);

    bool holding() const { return holding_; }
    // Whether keys are still to be watched: until the dialog can take the keyboard, and while it holds them back.
    bool watching() const { return !arrived_ || holding_; }
    // When the hold-back ends if nothing more is pressed, by this process's clock.
    std::int64_t quiet_at() const { return last_press_local_ + std::int64_t{typing_quiet_ms} * 1000; }

private:
    bool quiet_before(std::uint32_t time, std::int64_t local_us) const;
    void pressed(std::uint32_t time, std::int64_t local_us);

    bool sees_every_window_;
    bool arrived_ = false;
    std::int64_t arrival_local_ = 0;
    bool typing_ = false;  // a press came before the dialog could take the keyboard
    bool holding_ = false;
    bool press_time_known_ = false;
    std::uint32_t last_press_ = 0;       // the display's time of the latest press
    std::int64_t last_press_local_ = 0;  // and when this process learnt of it
    std::bitset<256> down_{};            // the dialog's own keys pressed since it got the keyboard
    std::bitset<256> held_{};            // keys whose press was held back, until they are released
};

}  // namespace qor
