#pragma once

namespace Gtk {
class Label;
}  // namespace Gtk

namespace qor {

// What the tests read of the fitting, apart from long_text.h: nothing in the program asks for it.

// How many times the label has been fitted since it was let outgrow the screen: what fitting costs is seen in it.
unsigned times_fitted(const Gtk::Label& label);

}  // namespace qor
