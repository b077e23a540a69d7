#pragma once

#include <gtkmm/label.h>

#include <array>
#include <string>

namespace qor {

// The label made for a --text. Its natural width can be held below what its text asks for: at what the work
// area leaves, and under keeps_window_width at its minimum, so that a new text never widens a window that is
// already up.
class TextLabel : public Gtk::Label {
public:
    // A type of its own, without which GTK would never ask the override below.
    TextLabel();
    ~TextLabel() override;

    int widest = -1;  // the largest natural width in pixels, -1 for none
    bool keeps_window_width = false;

    // Until the label is fitted to a new text that may not fit it, it keeps its size and goes on showing what it
    // showed before, without laying the new text out: GTK would lay all of it out at once, in time that grows
    // with the square of its paragraphs.
    void hold();
    void release();
    bool held() const { return held_; }

protected:
    void on_style_updated() override;
    void get_preferred_width_vfunc(int& minimum_width, int& natural_width) const override;
    void get_preferred_height_vfunc(int& minimum_height, int& natural_height) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum_height, int& natural_height) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum_width, int& natural_width) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    // What GTK measured for the text as it is now. GTK measures a label again whenever anything in its window
    // asks it to, and each measure lays all of its text out once or more, one character a line among them:
    // for a long text that is most of what showing it costs.
    struct Measures {
        // What GTK lays the text out from, but for the style, whose every change forgets the measures. GTK makes
        // a new layout for each height it measures, so that its own is no sign of a new text.
        std::string label{};
        PangoAttrList* attributes = nullptr;  // given to the label, referenced
        guint context_serial = 0;             // of the label's context, which holds its font
        unsigned flags = 0;
        int wrap_mode = 0;
        int ellipsize = 0;
        int justify = 0;
        int lines = 0;
        int width_chars = 0;
        int max_width_chars = 0;
        int direction = 0;
        bool same_look(const Measures& other) const;  // all but the text

        bool has_width = false;
        int minimum_width = 0;
        int natural_width = 0;
        bool has_height = false;
        int minimum_height = 0;
        int natural_height = 0;
        // Found with the widths when the label measures them itself: as high as the text's own lines, and as high
        // as it is a character a line.
        int unwrapped_height = 0;
        int tallest_height = 0;
        struct ForWidth {
            bool known = false;
            int width = -1;
            int minimum_height = 0;
            int natural_height = 0;
            int minimum_baseline = -1;
            int natural_baseline = -1;
        };
        std::array<ForWidth, 6> for_width{};
        std::size_t next = 0;  // the entry the next width takes
    };
    Measures& measures() const;
    bool measures_itself() const;
    void measure_widths(Measures& measured) const;
    // The height for a width, as GTK asks it whether it wants the baselines or not.
    Measures::ForWidth height_for_width(int width) const;
    static void height_and_baselines_for_width(GtkWidget* widget, int width, int* minimum_height, int* natural_height,
                                               int* minimum_baseline, int* natural_baseline);
    std::string style_look() const;
    void forget_measures() const;

    mutable Measures measures_{};
    mutable std::string style_look_{};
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

// The width a label counts a character as when it is given a width in characters, in Pango units.
int label_char_width(PangoLayout* layout);

}  // namespace qor
