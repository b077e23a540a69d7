/*
 * Builds real GTK file choosers from DialogOptions and checks what they show and what they answer.
 * Some tests read properties straight off the built dialog. Those that need folders use a scratch
 * tree and poll with wait_until, because the chooser reads folders and applies selections while
 * the main loop runs. Answers are obtained by passing a response code to file_selection_result, so
 * no dialog has to be run for them; only the last test goes through run_file_selection_dialog and
 * reads its standard output. Tests that give relative paths also change the process's working
 * directory for their own length.
 */
#include "dialogs/file_selection_dialog.h"

#include "support/scratch_dir.h"
#include "support/wait.h"
#include "support/when_dialog_runs.h"

#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <glibmm/variant.h>
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/recentmanager.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor {
namespace {

using test::buttons_of;

namespace fs = std::filesystem;
using test::find_children;
using test::wait_until;  // the chooser loads folders and selections asynchronously
using test::WhenDialogRuns;

// A real folder tree, removed again after the test.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests depend on this exact layout: "sub" holds three files and no folders, "empty" holds
        // nothing. Adding a file to "sub" changes the count and the joined answer that
        // ChosenPathsAreJoinedBySeparator waits for.
        scratch.make_dir("sub");
        scratch.make_dir("empty");
        // The names in "sub" are deliberately not written in alphabetical order, so an answer that
        // comes back as alpha, beta, file cannot merely reflect the order of creation.
        for (const char* name : {"sub/file.txt", "sub/alpha.txt", "sub/beta.txt", "top.txt"})
            scratch.write(name, "x");
        root = scratch.path();
    }

    // Gives a plain byte string, which is what DialogOptions takes and what the chooser returns,
    // so names that are not UTF-8 can be built and compared without conversion.
    std::string path(const std::string& relative) const { return scratch / relative; }

    // GoogleTest constructs a new fixture for each test, so a file that one test adds, such as
    // sub/report.txt, is not there for the next.
    test::ScratchDir scratch{};
    fs::path root{};
};

// The working directory, changed for one test.
class InDirectory {
public:
    // The initialiser list runs before the body, so saved_ holds the old directory by the time the
    // process moves to the new one.
    explicit InDirectory(const fs::path& directory) : saved_(fs::current_path()) { fs::current_path(directory); }
    // An InDirectory is a local of the test body, so it is destroyed before the fixture and its
    // tree. The process has therefore left the folder by the time the folder is removed.
    ~InDirectory() { fs::current_path(saved_); }
    // A copy would put the old directory back a second time, perhaps in the middle of a later
    // test.
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path saved_;
};

TEST(FileSelectionDialog, ActionTitleButtonsAndModeFollowTheFlags)
{
    // Each row gives the flags and then what must follow from them. Saving and directory combine:
    // either alone gives SAVE or SELECT_FOLDER, both together give CREATE_FOLDER. The title and
    // the OK label depend on save alone, and multiple has no effect when saving, so "save
    // multiple" expects false.
    const struct {
        const char* name;
        DialogOptions options;
        Gtk::FileChooserAction action;
        const char* title;
        const char* ok_label;
        bool multiple;
    } cases[] = {
        {"open", {}, Gtk::FILE_CHOOSER_ACTION_OPEN, "Select a file", "_Open", false},
        {"multiple", {.multiple = true}, Gtk::FILE_CHOOSER_ACTION_OPEN, "Select a file", "_Open", true},
        {"save", {.save = true}, Gtk::FILE_CHOOSER_ACTION_SAVE, "Select a file to save", "_Save", false},
        {"save multiple",
         {.save = true, .multiple = true},
         Gtk::FILE_CHOOSER_ACTION_SAVE,
         "Select a file to save",
         "_Save",
         false},
        {"directory", {.directory = true}, Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER, "Select a file", "_Open", false},
        {"save directory",
         {.save = true, .directory = true},
         Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER,
         "Select a file to save",
         "_Save",
         false},
        {"directory multiple",
         {.directory = true, .multiple = true},
         Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER,
         "Select a file",
         "_Open",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = build_file_selection_dialog(c.options);
        EXPECT_EQ(dialog->get_action(), c.action);
        EXPECT_EQ(dialog->get_title(), c.title);
        // The order of the pairs counts as well: Cancel comes first, then OK. The underscores are
        // part of the label, marking the mnemonic letter.
        EXPECT_EQ(buttons_of(*dialog), (std::vector<std::pair<Glib::ustring, int>>{{"_Cancel", Gtk::RESPONSE_CANCEL},
                                                                                   {c.ok_label, Gtk::RESPONSE_OK}}));
        EXPECT_EQ(dialog->get_select_multiple(), c.multiple);
        // No row sets confirm_overwrite, so this holds the default for saving too: the question is
        // only asked on request.
        EXPECT_FALSE(dialog->get_do_overwrite_confirmation());
        EXPECT_EQ(dialog->property_window_position().get_value(), Gtk::WIN_POS_CENTER);
        Gtk::Widget* ok = dialog->get_widget_for_response(Gtk::RESPONSE_OK);
        // A fatal assertion, since the next line dereferences the pointer. It leaves the whole
        // test, so later rows are not tried after it fails.
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->has_default());
    }
}

TEST(FileSelectionDialog, ShownAtTheSizeAskedForNotTheChoosersOwn)
{
    // Empty options stand for the default of 800 by 500; the second row shows that a given size
    // replaces it.
    const struct {
        DialogOptions options;
        int width;
        int height;
    } cases[] = {
        {{}, 800, 500},
        {{.width = 640, .height = 400}, 640, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto dialog = build_file_selection_dialog(c.options);
        dialog->show_all();
        int width = 0, height = 0;
        // The window gets its size only once the main loop has mapped it, so the size is polled.
        // The result of the wait is not tested: width and height keep the last values read, and
        // the comparison below then reports them if the wait ran out.
        wait_until([&] {
            dialog->get_size(width, height);
            return dialog->get_mapped() && width == c.width && height == c.height;
        });
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
        dialog->hide();
    }
}

TEST(FileSelectionDialog, LabelsTitleSizeAndOverwriteQuestionFromTheCommandLine)
{
    // With one side given, the other stays at -1, GTK's value for "not set", and does not fall
    // back to 800 or 500. Zero counts as not given, so zero for both sides yields the full default
    // of 800 by 500.
    const struct {
        const char* name;
        DialogOptions options;
        int width;
        int height;
    } cases[] = {
        {"no size", {}, 800, 500},
        {"width alone", {.width = 300}, 300, -1},
        {"height alone", {.height = 200}, -1, 200},
        {"both", {.width = 640, .height = 480}, 640, 480},
        {"zero width", {.width = 0, .height = 0}, 800, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = build_file_selection_dialog(c.options);
        int width = 0, height = 0;
        // The default size can be read without showing the dialog, so nothing has to be waited for
        // here.
        dialog->get_default_size(width, height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
    }

    // The title holds a backslash followed by the letter n, not a line break, and must come out
    // unchanged: escapes are not interpreted in titles. Custom labels replace the button texts but
    // keep the order and the response codes.
    const auto dialog = build_file_selection_dialog(DialogOptions{.title = "Pick \\n one",
                                                                  .ok_label = "_Take",
                                                                  .cancel_label = "_Leave",
                                                                  .save = true,
                                                                  .confirm_overwrite = true});
    EXPECT_EQ(dialog->get_title(), "Pick \\n one");
    EXPECT_EQ(buttons_of(*dialog), (std::vector<std::pair<Glib::ustring, int>>{{"_Leave", Gtk::RESPONSE_CANCEL},
                                                                               {"_Take", Gtk::RESPONSE_OK}}));
    EXPECT_TRUE(dialog->get_do_overwrite_confirmation());
}

// The filter's name and pattern list as GTK holds them, and whether it lets a file of that name through.
struct HeldFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// The wrapper offers the name but not the patterns, so these are read from the filter's serialised
// form, a tuple whose first child is the name and whose second is an array of (kind, pattern)
// pairs. Child 1 is therefore the rule list.
HeldFilter held(const Glib::RefPtr<Gtk::FileFilter>& filter)
{
    HeldFilter result{filter->get_name().raw(), {}};
    // A floating reference that the wrapper sinks and releases.
    const Glib::VariantBase state(gtk_file_filter_to_gvariant(filter->gobj()), false);
    Glib::VariantContainerBase tuple = Glib::VariantBase::cast_dynamic<Glib::VariantContainerBase>(state);
    const auto rules = Glib::VariantBase::cast_dynamic<Glib::Variant<std::vector<std::tuple<guint32, Glib::ustring>>>>(
        tuple.get_child(1));
    for (const auto& [kind, pattern] : rules.get()) {
        // A non-fatal check: a rule of another kind fails the test but is still listed, so the
        // comparison of patterns shows it too.
        EXPECT_EQ(kind, 0u);  // 0: a name pattern
        result.patterns.push_back(pattern.raw());
    }
    return result;
}

bool lets_through(const Glib::RefPtr<Gtk::FileFilter>& filter, const char* file_name)
{
    // GTK reads just the fields named in contains. Name patterns are matched against the display
    // name, so that one is enough and the rest stay zeroed.
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = file_name;
    return gtk_file_filter_filter(filter->gobj(), &info) != FALSE;
}

TEST(AddFileFilter, NameAndPatternsOfEachValue)
{
    // The value is split at its first bar only: "A|B|*.x" gives the name "A" and the single
    // pattern "B|*.x", which matches "B|y.x" but not "y.x". Without a bar the whole value is just
    // the name and the pattern is "*", so a filter called "*.txt" also shows "notes.md". Blanks
    // around the name are dropped, blanks inside it kept. A pattern must match the whole file
    // name, which is why "*.doc" hides "letter.docx".
    const struct {
        const char* value;
        const char* name;
        std::vector<std::string> patterns;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"Images | *.png *.jpg", "Images", {"*.png", "*.jpg"}, {"a.png", "b.jpg"}, {"c.gif", "png"}},
        {"*.txt", "*.txt", {"*"}, {"notes.md", "a.txt"}, {}},
        {"Text |", "Text", {"*"}, {"anything"}, {}},
        {"Text | \t ", "Text", {"*"}, {"anything"}, {}},
        // Nothing but blanks before the bar: the whole value names the filter, blanks and all.
        {"  | *.c", "  | *.c", {"*.c"}, {"main.c"}, {"main.h"}},
        {"A|B|*.x", "A", {"B|*.x"}, {"B|y.x"}, {"y.x", "B"}},
        {"\tTabs  \t|\t*.a \n\v\f\r *.b\r\n", "Tabs", {"*.a", "*.b"}, {"x.a", "y.b"}, {"z.c"}},
        {"My  Docs | *.doc", "My  Docs", {"*.doc"}, {"letter.doc"}, {"letter.docx"}},
        {"", "", {"*"}, {"anything"}, {}},
        {"|*.z", "|*.z", {"*.z"}, {"a.z"}, {"a.y"}},
        {"Caf\xc3\xa9 \xe2\x9c\x93 | *.\xc3\xa9", "Caf\xc3\xa9 \xe2\x9c\x93", {"*.\xc3\xa9"}, {"x.\xc3\xa9"}, {"x.e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value [") + c.value + "]");
        Gtk::FileChooserDialog chooser("", Gtk::FILE_CHOOSER_ACTION_OPEN);
        add_file_filter(chooser, c.value, false);
        const std::vector<Glib::RefPtr<Gtk::FileFilter>> filters = chooser.list_filters();
        // Even an empty value must add a filter, and the assertion guards the use of filters[0]
        // below.
        ASSERT_EQ(filters.size(), 1u);
        const HeldFilter filter = held(filters[0]);
        EXPECT_EQ(filter.name, c.name);
        EXPECT_EQ(filter.patterns, c.patterns);
        for (const char* name : c.shown)
            EXPECT_TRUE(lets_through(filters[0], name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(lets_through(filters[0], name)) << name;
    }
}

TEST(AddFileFilter, FiltersKeepTheirOrderAndTheFirstIsInForce)
{
    // The middle filter lets everything through, so the order matters to the user: were "All" in
    // force at the start, the restriction to images would not apply.
    const auto dialog =
        build_file_selection_dialog(DialogOptions{.file_filters = {"Images | *.png *.jpg", "All | *", "Text | *.txt"}});
    std::vector<std::string> names;
    for (const auto& filter : dialog->list_filters())
        names.push_back(filter->get_name().raw());
    EXPECT_EQ(names, (std::vector<std::string>{"Images", "All", "Text"}));
    const Glib::RefPtr<Gtk::FileFilter> current = dialog->get_filter();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->get_name(), "Images");

    // Without any filter option the list stays empty; no catch-all filter is added.
    const auto plain = build_file_selection_dialog(DialogOptions{});
    EXPECT_TRUE(plain->list_filters().empty());
}

using PreselectPath = FolderTree;

TEST_F(PreselectPath, FolderIsOpenedWithNothingSelected)
{
    // Saving and opening treat a folder alike: it becomes the current folder and is not taken as a
    // file name. When saving, the name field must stay empty too, and not receive "sub".
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        const auto dialog = build_file_selection_dialog(DialogOptions{.save = save, .filename = path("sub")});
        EXPECT_TRUE(wait_until([&] { return dialog->get_current_folder() == path("sub"); }))
            << dialog->get_current_folder();
        EXPECT_TRUE(dialog->get_filenames().empty());
        if (save) {
            EXPECT_EQ(dialog->get_current_name(), "");
        }
    }
}

TEST_F(PreselectPath, SaveNameGoesIntoTheNameFieldInItsFolder)
{
    // The relative rows are resolved against the working directory, so "report.txt" must end up in
    // root and "sub/later.txt" in root's "sub".
    const InDirectory in_root(root);
    const struct {
        const char* name;
        std::string filename;
        // Empty means that the folder is not checked: a missing folder cannot be opened, yet the
        // name must still reach the field.
        std::string folder;
        const char* current_name;
    } cases[] = {
        {"existing file", path("sub/file.txt"), path("sub"), "file.txt"},
        {"new file", path("sub/new.txt"), path("sub"), "new.txt"},
        {"relative", "report.txt", root.string(), "report.txt"},
        {"relative in a folder", "sub/later.txt", path("sub"), "later.txt"},
        {"missing folder", path("gone/x.txt"), "", "x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = build_file_selection_dialog(DialogOptions{.save = true, .filename = c.filename});
        // Read without waiting: the name has to be in the field as soon as the dialog is built,
        // whereas the folder arrives later.
        EXPECT_EQ(dialog->get_current_name(), c.current_name);
        if (!c.folder.empty()) {
            EXPECT_TRUE(wait_until([&] { return dialog->get_current_folder() == c.folder; }))
                << dialog->get_current_folder();
            // When saving, the chooser makes its answer from the folder and the name field, so
            // sub/new.txt is reported although no such file exists.
            EXPECT_EQ(dialog->get_filenames(), std::vector<std::string>{c.folder + "/" + c.current_name});
        }
    }
}

// The toolkit offers to complete the name field from the folder's names once it has read the folder; a given
// name must not become another file's, whenever that comes. What the user types is completed as ever.
TEST_F(PreselectPath, AGivenSaveNameIsNotCompletedIntoAnotherFile)
{
    // The only name in "sub" that starts with "repo", so the common prefix the completion works
    // out is the full "report.txt".
    scratch.write("sub/report.txt", "x");
    const auto dialog = build_file_selection_dialog(DialogOptions{.save = true, .filename = path("sub/repo")});
    GtkEntry* field = nullptr;
    // The chooser holds other entries as well. The name field is recognised by having a completion
    // and by showing the given name.
    for (Gtk::Entry* entry : find_children<Gtk::Entry>(*dialog))
        if (entry->get_completion() && entry->get_text() == "repo")
            field = entry->gobj();
    ASSERT_NE(field, nullptr);
    GtkEntryCompletion* completion = gtk_entry_get_completion(field);
    // Has the completion look up its matches afresh, then returns the longest prefix they share,
    // or an empty string if there is none. GTK hands over the prefix as a new string, hence the
    // g_free.
    const auto offered = [completion](const char* text) {
        gtk_entry_completion_complete(completion);
        gchar* prefix = gtk_entry_completion_compute_prefix(completion, text);
        const std::string found = prefix != nullptr ? prefix : "";
        g_free(prefix);
        return found;
    };
    ASSERT_TRUE(wait_until([&] { return offered("repo") == "report.txt"; }));  // the folder has been read
    // This is the step by which the toolkit would extend "repo" to "report.txt" on its own; the
    // given name must survive it.
    gtk_entry_completion_insert_prefix(completion);
    EXPECT_EQ(dialog->get_current_name(), "repo");

    // Changing the text stands in for the user typing. From then on the same insertion must work,
    // which shows that completion was held back for the given name only and not switched off.
    gtk_entry_set_text(field, "rep");
    ASSERT_EQ(offered("rep"), "report.txt");
    gtk_entry_completion_insert_prefix(completion);
    EXPECT_EQ(dialog->get_current_name(), "report.txt");
}

TEST_F(PreselectPath, FileIsSelectedForOpening)
{
    const std::string odd_name = path("caf\xe9.txt");  // Latin-1, not UTF-8
    std::ofstream(odd_name) << "x";
    const InDirectory in_root(root);
    const struct {
        const char* name;
        DialogOptions options;
        std::string selected;
    } cases[] = {
        {"absolute", {.filename = path("sub/file.txt")}, path("sub/file.txt")},
        {"relative with a dot", {.filename = "./sub/alpha.txt"}, path("sub/alpha.txt")},
        {"not UTF-8", {.filename = odd_name}, odd_name},
        // A folder chooser lists no files, so it opens the file's folder, which is then its answer.
        {"folder chooser", {.directory = true, .filename = path("sub/beta.txt")}, path("sub")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = build_file_selection_dialog(c.options);
        // The file is selected only after its folder has been read, so the exact selection is
        // awaited; on failure the message names what was selected instead.
        EXPECT_TRUE(wait_until([&] { return dialog->get_filenames() == std::vector<std::string>{c.selected}; }))
            << (dialog->get_filenames().empty() ? std::string("nothing") : dialog->get_filenames().front());
        const DialogResult result = file_selection_result(*dialog, "|", Gtk::RESPONSE_OK);
        EXPECT_EQ(result.status, ExitStatus::Ok);
        EXPECT_EQ(result.answer, c.selected);
    }
}

using FileSelectionResult = FolderTree;

TEST_F(FileSelectionResult, ChosenPathsAreJoinedBySeparator)
{
    // Giving a folder opens it with nothing selected, so the selection below comes from select_all
    // alone.
    const auto dialog = build_file_selection_dialog(DialogOptions{.multiple = true, .filename = path("sub")});
    ASSERT_TRUE(wait_until([&] { return dialog->get_current_folder() == path("sub"); }));
    // Each select_filename of the toolkit replaces the selection; selecting all is what gives several.
    ASSERT_TRUE(wait_until([&] {
        // Repeated at each poll, because a call made before the folder has been read selects only
        // what is listed by then. Three is the number of files in "sub".
        dialog->select_all();
        return dialog->get_filenames().size() == 3;
    }));
    // The separator stands between paths and not after the last one, and may be longer than one
    // character.
    const std::string expected = path("sub/alpha.txt") + "::" + path("sub/beta.txt") + "::" + path("sub/file.txt");
    for (const int accepting : {Gtk::RESPONSE_OK, Gtk::RESPONSE_YES}) {
        const DialogResult result = file_selection_result(*dialog, "::", accepting);
        EXPECT_EQ(result.status, ExitStatus::Ok);
        EXPECT_EQ(result.answer, expected);
    }
    // All three files are still selected here, so the response code alone decides: Cancel and
    // closing the window both give Cancel with no answer, and a timeout has a status of its own.
    EXPECT_EQ(file_selection_result(*dialog, "::", Gtk::RESPONSE_CANCEL), DialogResult{ExitStatus::Cancel});
    EXPECT_EQ(file_selection_result(*dialog, "::", Gtk::RESPONSE_DELETE_EVENT), DialogResult{ExitStatus::Cancel});
    EXPECT_EQ(file_selection_result(*dialog, "::", timeout_response), DialogResult{ExitStatus::Timeout});
}

TEST_F(FileSelectionResult, AcceptingWithNothingChosenDeclines)
{
    // Both a folder without files and one with files nobody picked are tried. The open folder must
    // not be taken as the answer in either case.
    for (const char* folder : {"empty", "sub"}) {
        SCOPED_TRACE(folder);
        const auto dialog = build_file_selection_dialog(DialogOptions{.filename = path(folder)});
        ASSERT_TRUE(wait_until([&] { return dialog->get_current_folder() == path(folder); }));
        ASSERT_TRUE(dialog->get_filenames().empty());
        EXPECT_EQ(file_selection_result(*dialog, "|", Gtk::RESPONSE_OK), DialogResult{ExitStatus::Cancel});
    }
}

TEST_F(FileSelectionResult, ASaveNameLeftAloneKeepsItsBytes)
{
    const std::string existing = path("sub/caf\xe9.txt");  // Latin-1, not UTF-8
    std::ofstream(existing) << "x";
    // The field can only show UTF-8, so a name with the byte E9 is displayed in converted form.
    // Left alone, the answer must still carry the original byte. Once edited, the field's own text
    // counts: typing the accented name gives the bytes C3 A9, even if it looks the same as before.
    const struct {
        const char* name;
        std::string filename;
        const char* typed;  // null: the name field is left as it was given
        std::string answer;
    } cases[] = {
        {"an existing file", existing, nullptr, existing},
        {"a new name", path("sub/th\xe9 \xff.txt"), nullptr, path("sub/th\xe9 \xff.txt")},
        {"edited", existing, "tea.txt", path("sub/tea.txt")},
        {"edited into what the field showed, in UTF-8", existing, "caf\xc3\xa9.txt", path("sub/caf\xc3\xa9.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = build_file_selection_dialog(DialogOptions{.save = true, .filename = c.filename});
        // The answer includes the folder, so it must be in place before the result is taken.
        ASSERT_TRUE(wait_until([&] { return dialog->get_current_folder() == path("sub"); }));
        if (c.typed != nullptr)
            dialog->set_current_name(c.typed);
        EXPECT_EQ(file_selection_result(*dialog, "|", Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, c.answer}));
    }
}

using RunFileSelectionDialog = FolderTree;

TEST_F(RunFileSelectionDialog, AcceptedSelectionIsPrinted)
{
    const std::string chosen = path("sub/beta.txt");
    // OK is only taken once the chooser has the file selected, as it is for a person.
    const WhenDialogRuns accept([&](Gtk::Dialog& dialog) {
        auto& chooser = dynamic_cast<Gtk::FileChooserDialog&>(dialog);
        // Checks every 10 milliseconds. Returning true keeps the timer while nothing is selected;
        // once the file is there, OK is sent and false ends the timer. An OK sent too early would
        // be declined with Cancel, as AcceptingWithNothingChosenDeclines shows.
        Glib::signal_timeout().connect(
            [&chooser] {
                if (chooser.get_filenames().empty())
                    return true;
                chooser.response(Gtk::RESPONSE_OK);
                return false;
            },
            10);
    });
    // Starts as Error so that a run that never sets it cannot pass for Ok.
    ExitStatus status = ExitStatus::Error;
    const std::string out =
        test::capture_stdout([&] { status = run_file_selection_dialog(DialogOptions{.filename = chosen}); });
    // Shows that the callback really ran, so the status and output stem from the accepted dialog.
    EXPECT_TRUE(accept.acted());
    EXPECT_EQ(status, ExitStatus::Ok);
    EXPECT_EQ(out, chosen + "\n");
    // The toolkit records an accepted file among the account's recent files, in the background; once it is
    // there, this test takes its trace out again.
    const Glib::RefPtr<Gtk::RecentManager> recent = Gtk::RecentManager::get_default();
    const Glib::ustring uri = Glib::filename_to_uri(chosen);
    // If the entry does not turn up in time there is nothing to take out, and the test does not
    // fail for it.
    if (wait_until([&] { return recent->has_item(uri); }))
        recent->remove_item(uri);
}

}  // namespace
}  // namespace qor
