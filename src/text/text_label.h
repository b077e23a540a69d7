#pragma once

#include <gtkmm/label.h>

namespace qor {

// The label made for a --text. Its natural width can be held below what its text asks for: at what the work
// area leaves, and under keeps_window_width at its minimum, so that a new text never widens a window that is
// already up.
class TextLabel : public Gtk::Label {
public:
    // A type of its own, without which GTK would never ask the override below.
    TextLabel() : Glib::ObjectBase("QorTextLabel") {}

    int widest = -1;  // the largest natural width in pixels, -1 for none
    bool keeps_window_width = false;

    // Until the label is fitted to a new text that may not fit it, it keeps its size and goes on showing what it
    // showed before, without laying the new text out: GTK would lay all of it out at once, in time that grows
    // with the square of its paragraphs.
    void hold();
    void release();
    bool held() const { return held_; }

protected:
    void get_preferred_width_vfunc(int& minimum_width, int& natural_width) const override;
    void get_preferred_height_vfunc(int& minimum_height, int& natural_height) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum_height, int& natural_height) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum_width, int& natural_width) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    bool held_ = false;
    int held_width_ = 0;
    int held_height_ = 0;
    Glib::RefPtr<Pango::Layout> drawn_{};  // what the label last drew
};

struct Room {
    int width = 0;
    int height = 0;
};

// What a label has for its text: its allocation inside its padding and border.
Room room_in(Gtk::Label& label);

}  // namespace qor
