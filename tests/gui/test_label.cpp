#include "text/label.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace qor {
namespace {

TEST(AddTextLabel, NoTextNoLabel)
{
    Gtk::Box box;
    EXPECT_EQ(add_text_label(DialogOptions{}, box), nullptr);
    EXPECT_TRUE(box.get_children().empty());
}

TEST(AddTextLabel, MarkupEscapesWrapAndPlacement)
{
    const struct {
        DialogOptions options;
        const char* text;  // what the label shows
        bool markup;
    } cases[] = {
        {DialogOptions{.text = "<b>bold</b>\\nnext"}, "bold\nnext", true},
        {DialogOptions{.text = "<b>bold</b>", .no_markup = true}, "<b>bold</b>", false},
        {DialogOptions{.text = "1 < 2"}, "1 < 2", false},
        {DialogOptions{.text = "long words", .no_wrap = true}, "long words", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.text.raw());
        Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
        Gtk::Label below("below");
        Gtk::Label* label = add_text_label(c.options, box);
        box.pack_start(below);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), c.text);
        EXPECT_EQ(label->get_use_markup(), c.markup);
        EXPECT_EQ(label->get_line_wrap(), !c.options.no_wrap);
        EXPECT_EQ(label->get_xalign(), 0.0f);
        EXPECT_FALSE(label->get_selectable());
        const std::vector<Gtk::Widget*> children = box.get_children();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children.front(), label);  // above the dialog's own widget
        EXPECT_FALSE(box.child_property_expand(*label).get_value());
        EXPECT_EQ(box.child_property_padding(*label).get_value(), 0u);
    }
}

}  // namespace
}  // namespace qor
