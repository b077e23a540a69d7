#pragma once

namespace Gtk {
class Label;
class Window;
}  // namespace Gtk

namespace qor {

// A dialog's text (its message, the --text label) is shown by its label for as long as the dialog fits the
// work area of the monitor it appears on. A text that would make the dialog taller than that, or wider (a line
// that must not wrap, a glyph no line can hold), is shown instead by a read-only text view in a scrolled area
// that takes the label's place, sized so that the dialog fits. The label keeps the text and stays hidden, so
// that whatever reads the label still finds it.
//
// The view is there for speed as much as for size: Pango lays a single layout out in time that grows with the
// square of its paragraphs, which a label of thousands of lines cannot escape, while the view lays out one
// paragraph at a time, and before the first frame only as far as the user can see.

// Lets the label's text outgrow the screen: long words break where they must, and the label is fitted when
// its window is shown (fit_texts_to_screen) and again after each change through refit_text_to_screen.
void let_text_outgrow_screen(Gtk::Label& label);

// Fits every label inside the window that may outgrow the screen, and cuts a button label wider than half the
// work area short with an ellipsis: call once the window's content is shown and before the window itself is.
void fit_texts_to_screen(Gtk::Window& window);

// Fits such a label again after its text changed; nothing while the window is not shown, nor when the new text
// fits the room the label has. The fit never holds a frame back: it comes when the main loop has nothing more
// urgent to do than the lines of a flood, and once a frame at most however often the text changes. Until then a
// TextLabel is held.
void refit_text_to_screen(Gtk::Label& label);

}  // namespace qor
