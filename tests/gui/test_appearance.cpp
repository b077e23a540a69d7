/*
 * Checks the three appearance steps, GTK theme, stylesheets and icons, by applying them to a
 * running toolkit and reading back what widgets and settings then report. Theme and stylesheet
 * tests work on a display connection of their own: the environment and files are prepared first,
 * the step is applied, and an unshown window with labels is then built to read computed colours
 * and fonts. Icons have no such isolation, so their tests plant recognisable values in the
 * process-wide state, compare against them and restore the originals. A default display must
 * already be open before any of these tests run.
 */
#include "appearance/icons.h"
#include "appearance/stylesheet.h"
#include "appearance/theme_settings.h"

#include "support/scratch_dir.h"

#include <gdkmm/display.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace qor {
namespace {

using test::ScopedEnv;
using test::ScratchDir;

// A connection of its own to the display, so that the settings and stylesheets a test puts on its
// screen start from nothing and vanish with it, whatever ran before in this process.
class PrivateScreen {
public:
    // Opens a second connection under the default display's own name, so the toolkit must have
    // been started first.
    PrivateScreen() : display_(Gdk::Display::open(Gdk::Display::get_default()->get_name())) {}
    // Closing ends everything on this connection. Widgets placed on the screen must be gone by
    // then, which is why the tests declare their Probe after the screen: it is destroyed first.
    ~PrivateScreen() { display_->close(); }
    // A copy would close the same display a second time.
    PrivateScreen(const PrivateScreen&) = delete;
    PrivateScreen& operator=(const PrivateScreen&) = delete;

    Glib::RefPtr<Gdk::Screen> screen() const { return display_->get_default_screen(); }

private:
    Glib::RefPtr<Gdk::Display> display_;
};

// A window on the screen with two labels: one plain, one of the class the fixture stylesheets style.
struct Probe {
    // The window is moved to the screen before it gets children, so their styles are resolved from
    // that screen's settings and stylesheets and not from the default one. It is never shown;
    // computed styles are available without that.
    explicit Probe(const Glib::RefPtr<Gdk::Screen>& screen)
    {
        window.set_screen(screen);
        window.add(box);
        box.add(plain);
        box.add(styled);
        styled.get_style_context()->add_class("qor-probe");
    }
    Gtk::Window window;
    Gtk::Box box;
    Gtk::Label plain{"plain"};
    Gtk::Label styled{"styled"};
};

// Finds a colour that a stylesheet defined by name, as seen from the widget. An empty result means
// that no stylesheet in effect there defines it, which the tests use as proof that the generated
// colours are absent.
std::optional<Colour> named_colour(Gtk::Widget& widget, const Glib::ustring& name)
{
    Gdk::RGBA rgba;
    if (!widget.get_style_context()->lookup_color(name, rgba))
        return std::nullopt;
    // The components have 16 bits, and 65535 is 255 * 257, so dividing by 257 returns to the 0 to
    // 255 range: 2570 becomes 10.
    return Colour{rgba.get_red_u() / 257, rgba.get_green_u() / 257, rgba.get_blue_u() / 257};
}

// Reads the colour a widget ends up with after all stylesheets are combined, in contrast to
// named_colour, which only looks up a definition. The property must be one that holds a colour,
// since the result is received as a GdkRGBA pointer.
Colour css_colour(Gtk::Widget& widget, const char* property)
{
    GdkRGBA* rgba = nullptr;
    gtk_style_context_get(widget.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, property, &rgba, nullptr);
    // Components run from 0 to 1. The cast cuts off the fraction, so 0.5 is added to round: a 120
    // that comes back as 119.9999 would otherwise turn into 119.
    const Colour colour{static_cast<int>(rgba->red * 255 + 0.5), static_cast<int>(rgba->green * 255 + 0.5),
                        static_cast<int>(rgba->blue * 255 + 0.5)};
    // The style context hands out an allocated copy that belongs to the caller, so it is freed
    // once its components have been read.
    gdk_rgba_free(rgba);
    return colour;
}

// Weighted brightness from 0 for black to 1 for white; the weights add up to 1. A grey of 200
// gives 200 / 255, about 0.78. There is no gamma correction, so it serves to tell light from dark,
// not to measure exact contrast.
double luminance(const Colour& c)
{
    return (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
}

// Pango stores sizes in units of 1/1024 point, so 17 points is held as 17408. The integer division
// drops any fraction of a point.
int font_points(Gtk::Widget& widget)
{
    return widget.get_style_context()->get_font().get_size() / PANGO_SCALE;
}

Glib::ustring font_family(Gtk::Widget& widget)
{
    return widget.get_style_context()->get_font().get_family();
}

// --- GTK theme -------------------------------------------------------------------------------------

void expect_settings_report_dark_adwaita(const Glib::RefPtr<Gdk::Screen>& screen)
{
    // These properties are what was requested, not what is drawn. With GTK_THEME set they still
    // say dark Adwaita while another theme is in effect, so each caller also measures a real
    // background colour.
    const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_for_screen(screen);
    EXPECT_EQ(settings->property_gtk_theme_name().get_value(), "Adwaita");
    EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
}

TEST(GtkTheme, FreshScreenGetsAdwaitaDark)
{
    // GTK_THEME would override the settings under test, so it is removed before the screen is
    // opened.
    const ScopedEnv no_theme("GTK_THEME", std::nullopt);
    const PrivateScreen screen;
    apply_gtk_theme(screen.screen());
    expect_settings_report_dark_adwaita(screen.screen());
    Probe probe(screen.screen());
    EXPECT_LT(luminance(css_colour(probe.window, "background-color")), 0.3);
}

TEST(GtkTheme, SettingsThatExistedAlreadyAreReloadedDark)
{
    const ScopedEnv no_theme("GTK_THEME", std::nullopt);
    const PrivateScreen screen;
    // The first request creates the settings object for the screen, so apply_gtk_theme meets one
    // that exists already.
    const Glib::RefPtr<Gtk::Settings> before = Gtk::Settings::get_for_screen(screen.screen());
    {
        // Building a widget makes the light theme take effect, and the assertion proves it did.
        // Without this the dark result below could not be credited to the call. The block ends the
        // probe before the theme changes.
        Probe light(screen.screen());
        ASSERT_GT(luminance(css_colour(light.window, "background-color")), 0.7);
    }
    apply_gtk_theme(screen.screen());
    expect_settings_report_dark_adwaita(screen.screen());
    Probe probe(screen.screen());
    EXPECT_LT(luminance(css_colour(probe.window, "background-color")), 0.3);
}

// HighContrast has a near-white background, so a luminance above 0.9 cannot come from dark
// Adwaita, even though the settings name that theme.
TEST(GtkTheme, UsersGtkThemeVariableStillDecides)
{
    const ScopedEnv theme("GTK_THEME", std::string("HighContrast"));
    const PrivateScreen screen;
    apply_gtk_theme(screen.screen());
    expect_settings_report_dark_adwaita(screen.screen());
    Probe probe(screen.screen());
    EXPECT_GT(luminance(css_colour(probe.window, "background-color")), 0.9);
}

// --- Stylesheets -----------------------------------------------------------------------------------

const char* const shared_stylesheet = ".qor-probe { color: @QOR-bg; background-color: @QOR-dark; }\n";

// A private screen with the stylesheets of a scratch folder applied. The folder is declared before
// the screen, so the connection closes before the folder goes away.
struct StyledScreen {
    explicit StyledScreen(const ThemeSettings& settings) { apply_stylesheets(screen.screen(), settings, base.path()); }
    StyledScreen(const ThemeSettings& settings, const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The files have to be on disk before apply_stylesheets looks for them.
        for (const auto& [name, text] : files)
            base.write(name, text);
        apply_stylesheets(screen.screen(), settings, base.path());
    }
    ScratchDir base;
    PrivateScreen screen;
};

TEST(Stylesheets, GeneratedColoursReachTheSharedStylesheetAndWidgets)
{
    const ThemeSettings settings{
        .background = {10, 120, 200}, .foreground = {1, 2, 3}, .highlight = {4, 5, 6}, .font_size = 17};
    const StyledScreen styled(settings, {{"themes/_QOR.css", shared_stylesheet}});
    Probe probe(styled.screen.screen());
    EXPECT_EQ(named_colour(probe.plain, "QOR-bg"), (Colour{10, 120, 200}));
    EXPECT_EQ(named_colour(probe.plain, "QOR-fg"), (Colour{1, 2, 3}));
    EXPECT_EQ(named_colour(probe.plain, "QOR-hl"), (Colour{4, 5, 6}));
    EXPECT_EQ(named_colour(probe.plain, "QOR-dark"), dark_colour({10, 120, 200}));
    // The rule in _QOR.css refers to @QOR-bg without defining it, so this colour shows that the
    // generated definitions and the file's text work together.
    EXPECT_EQ(css_colour(probe.styled, "color"), (Colour{10, 120, 200}));
    EXPECT_EQ(font_points(probe.plain), 17);
}

TEST(Stylesheets, FontFamilyAndSize)
{
    // No stylesheet files exist here, so the font rule has to take effect without them.
    const StyledScreen styled(ThemeSettings{.font_family = "Serif", .font_size = 23});
    Probe probe(styled.screen.screen());
    EXPECT_EQ(font_family(probe.plain), "Serif");
    EXPECT_EQ(font_points(probe.plain), 23);
}

// A theme that has its own stylesheet gets that file in place of the generated colour definitions,
// while the font rule stays. The rows after it cover the names for which the generated colours
// remain.
TEST(Stylesheets, ThemeStylesheetReplacesTheColourText)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"themes/_QOR.css", shared_stylesheet},
        {"themes/Blue.css", ".qor-probe { color: rgb(0, 0, 200); }\n"},
        {"themes/Default.css", ".qor-probe { color: rgb(200, 0, 0); }\n"},
    };
    const Colour background{10, 120, 200};
    {
        SCOPED_TRACE("Blue with Blue.css");
        const StyledScreen styled(ThemeSettings{.theme = "Blue", .background = background, .font_size = 19}, files);
        Probe probe(styled.screen.screen());
        EXPECT_EQ(css_colour(probe.styled, "color"), (Colour{0, 0, 200}));
        EXPECT_EQ(named_colour(probe.plain, "QOR-bg"), std::nullopt);
        EXPECT_EQ(named_colour(probe.plain, "QOR-dark"), std::nullopt);
        EXPECT_EQ(font_points(probe.plain), 19);
    }
    // Three ways to miss: Default.css exists but is not used for "Default", "Green" has no file,
    // and "blue" differs from Blue.css in case.
    for (const char* theme : {"Default", "Green", "blue"}) {
        SCOPED_TRACE(std::string(theme) + ": the generated colours");
        const StyledScreen styled(ThemeSettings{.theme = theme, .background = background}, files);
        Probe probe(styled.screen.screen());
        EXPECT_EQ(css_colour(probe.styled, "color"), background);
        EXPECT_EQ(named_colour(probe.plain, "QOR-bg"), background);
    }
    {
        SCOPED_TRACE("Blue.css a folder: as if missing, the generated colours");
        const ScratchDir base;
        base.write("themes/_QOR.css", shared_stylesheet);
        base.make_dir("themes/Blue.css");
        const PrivateScreen screen;
        apply_stylesheets(screen.screen(), ThemeSettings{.theme = "Blue", .background = background}, base.path());
        Probe probe(screen.screen());
        EXPECT_EQ(css_colour(probe.styled, "color"), background);
    }
}

TEST(Stylesheets, FaultyStylesheetsAreDroppedWhole)
{
    const ThemeSettings settings{.background = {10, 120, 200}, .font_size = 21};
    // What the label looks like with nothing applied, taken from a separate bare screen. A dropped
    // stylesheet must leave exactly this colour.
    const Colour untouched = [] {
        const PrivateScreen bare;
        Probe probe(bare.screen());
        return css_colour(probe.styled, "color");
    }();
    struct Row {
        const char* name;
        ThemeSettings settings;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // The faulty files also contain a valid rule for the probe. If a file were kept up to its
    // error or past it, that rule would change the label's colour and the comparison with the
    // untouched one would fail.
    const std::vector<Row> rows = {
        {"no _QOR.css", settings, {}},
        {"_QOR.css with a syntax error",
         settings,
         {{"themes/_QOR.css", std::string(shared_stylesheet) + "label { color: ; }\n"}}},
        {"_QOR.css that imports a missing file",
         settings,
         {{"themes/_QOR.css", std::string("@import \"gone.css\";\n") + shared_stylesheet}}},
        {"theme stylesheet with a syntax error",
         ThemeSettings{.theme = "Broken", .background = {10, 120, 200}, .font_size = 21},
         {{"themes/_QOR.css", shared_stylesheet}, {"themes/Broken.css", ".qor-probe { color: rgb(0, 0, 200); } }}\n"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StyledScreen styled(row.settings, row.files);
        Probe probe(styled.screen.screen());
        EXPECT_EQ(named_colour(probe.plain, "QOR-bg"), std::nullopt);
        EXPECT_EQ(css_colour(probe.styled, "color"), untouched);
        // One failed stylesheet does not keep the font rule from being tried.
        EXPECT_EQ(font_points(probe.plain), 21);
    }
}

TEST(Stylesheets, FailingFontRuleLeavesNoFontRule)
{
    const int untouched = [] {
        const PrivateScreen bare;
        Probe probe(bare.screen());
        return font_points(probe.plain);
    }();
    // If the default size happened to be 37, the check below would pass whether or not the rule
    // was dropped.
    ASSERT_NE(untouched, 37);
    // The brace inside the family name breaks the font rule. Neither the size nor the leading
    // "Bad" may reach a widget, while the colours, applied separately, must survive.
    const StyledScreen styled(ThemeSettings{.background = {10, 120, 200}, .font_family = "Bad}Family", .font_size = 37},
                              {{"themes/_QOR.css", shared_stylesheet}});
    Probe probe(styled.screen.screen());
    EXPECT_EQ(font_points(probe.plain), untouched);
    EXPECT_NE(font_family(probe.plain), "Bad");
    EXPECT_EQ(named_colour(probe.plain, "QOR-bg"), (Colour{10, 120, 200}));
}

// Both labels get 17 points from the font rule, but only the styled one matches the file's rule,
// so 30 against 17 shows which source wins.
TEST(Stylesheets, ParentStylesheetsOutrankTheFontRule)
{
    const StyledScreen styled(ThemeSettings{.font_size = 17},
                              {{"themes/_QOR.css", ".qor-probe { font-size: 30pt; }\n"}});
    Probe probe(styled.screen.screen());
    EXPECT_EQ(font_points(probe.styled), 30);
    EXPECT_EQ(font_points(probe.plain), 17);
}

// --- Icons: the icon list, search path and icon theme name are the process's own ------------------

Glib::RefPtr<Gdk::Pixbuf> filled(int width, int height, guint32 rgba)
{
    // The pixbuf has an alpha channel because fill takes the colour as 0xRRGGBBAA.
    const Glib::RefPtr<Gdk::Pixbuf> pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, width, height);
    pixbuf->fill(rgba);
    return pixbuf;
}

void write_png(const ScratchDir& dir, const std::string& relative, int width, int height, guint32 rgba)
{
    // Saving does not create folders, so the one that the relative names start with is made first.
    dir.make_dir("images");
    filled(width, height, rgba)->save(dir / relative, "png");
}

// Identifies an icon by its size and one pixel, which is enough because each test image is a
// single colour.
struct Shape {
    int width = 0;
    int height = 0;
    guint32 rgba = 0;
    bool operator==(const Shape&) const = default;
};

// Found by GoogleTest through the type's namespace, so a failed comparison prints size and colour
// instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.width << "x" << s.height << " #" << std::hex << s.rgba;
}

// Reduces the process's current icon list to comparable values, keeping its order. Only the top
// left pixel is read; an icon without an alpha channel counts as opaque.
std::vector<Shape> default_icons()
{
    std::vector<Shape> shapes;
    for (const Glib::RefPtr<Gdk::Pixbuf>& icon : Gtk::Window::get_default_icon_list()) {
        const guint8* p = icon->get_pixels();
        const guint32 alpha = icon->get_has_alpha() ? p[3] : 0xff;
        // Packs the bytes in the order fill uses, so 10 00 00 ff reads back as 0x100000ff.
        // Widening to guint32 before the shift keeps a red of 0xff from being shifted into the
        // sign bit of an int.
        shapes.push_back({icon->get_width(), icon->get_height(),
                          (guint32(p[0]) << 24) | (guint32(p[1]) << 16) | (guint32(p[2]) << 8) | alpha});
    }
    return shapes;
}

// Leaves a recognisable icon list and icon theme name behind, and puts the originals back.
class IconState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The originals must be saved before the sentinels overwrite them.
        saved_icons_ = Gtk::Window::get_default_icon_list();
        saved_theme_ = Gtk::Settings::get_default()->property_gtk_icon_theme_name().get_value();
        Gtk::Window::set_default_icon_list({filled(3, 3, sentinel.rgba)});
        Gtk::Settings::get_default()->property_gtk_icon_theme_name() = sentinel_theme;
    }
    void TearDown() override
    {
        Gtk::Window::set_default_icon_list(saved_icons_);
        Gtk::Settings::get_default()->property_gtk_icon_theme_name() = saved_theme_;
    }

    // The last entries of the icon search path, or all of them if there are fewer. Entries from
    // earlier tests and rows may still be in the path, so only its end can be compared.
    static std::vector<std::string> search_path_tail(std::size_t count)
    {
        std::vector<std::string> path;
        for (const auto& entry : Gtk::IconTheme::get_default()->get_search_path())
            path.push_back(entry);
        if (path.size() > count)
            path.erase(path.begin(), path.end() - static_cast<std::ptrdiff_t>(count));
        return path;
    }
    static Glib::ustring icon_theme_name() { return Gtk::Settings::get_default()->property_gtk_icon_theme_name(); }

    // No logo in these tests has this size or colour, so finding it again means the list was not
    // touched.
    const Shape sentinel{3, 3, 0x123456ff};
    const Glib::ustring sentinel_theme = "Adwaita";

private:
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> saved_icons_;
    Glib::ustring saved_theme_;
};

// Twice as wide as high, so scaling must keep the proportions: 40 by 20 enlarged to a width of 256
// becomes 256 by 128.
const char* const wide_svg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
    "<rect width=\"40\" height=\"20\" fill=\"#00ff00\"/></svg>\n";

TEST_F(IconState, WindowIconsFromTheLogoFiles)
{
    // Points the user's settings at a folder that does not exist, so nothing from the environment
    // of the test run takes part.
    const ScopedEnv settings_dir("QOR_SETTINGS", std::string("/nonexistent"));
    struct Logo {
        std::string name;
        int width;
        int height;
        guint32 rgba;
    };
    // Each logo has its own colour, so a mix-up shows. The file named 128 really holds 100 by 100
    // pixels, and the expected list has that size: the image is neither rejected nor scaled to fit
    // its name.
    const Logo l16{"QOR-logo-16.png", 16, 16, 0x100000ff}, l24{"QOR-logo-24.png", 24, 24, 0x240000ff},
        l48{"QOR-logo-48.png", 48, 48, 0x480000ff}, l128{"QOR-logo-128.png", 100, 100, 0x800000ff},
        l256{"QOR-logo-256.png", 256, 256, 0xff0000ff};
    const Shape s16{16, 16, l16.rgba}, s24{24, 24, l24.rgba}, s48{48, 48, l48.rgba}, s128{100, 100, l128.rgba},
        s256{256, 256, l256.rgba};
    struct Row {
        const char* name;
        std::vector<Logo> pngs;
        std::vector<std::string> damaged;
        const char* svg;
        std::vector<Shape> expected;  // empty: the list is left as it was
    };
    const std::vector<Row> rows = {
        // Written in another order than the sizes, so the order of the list cannot come from the files.
        {"all five, the scalable one not read", {l256, l48, l16, l128, l24}, {}, wide_svg, {s16, s24, s48, s128, s256}},
        {"only 48", {l48}, {}, nullptr, {s48}},
        {"a damaged 24", {l16, l48, l128, l256}, {"QOR-logo-24.png"}, nullptr, {s16, s48, s128, s256}},
        {"only a scalable logo of 2:1", {}, {}, wide_svg, {{256, 128, 0x00ff00ff}}},
        {"damaged rasters fall back to the scalable logo",
         {},
         {"QOR-logo-16.png", "QOR-logo-256.png"},
         wide_svg,
         {{256, 128, 0x00ff00ff}}},
        {"none", {}, {}, nullptr, {}},
        {"damaged scalable logo alone", {}, {"QOR-logo.svg"}, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from the sentinel again; otherwise a row that expects no change would
        // find the icons of the row before.
        Gtk::Window::set_default_icon_list({filled(3, 3, sentinel.rgba)});
        const ScratchDir base;
        base.make_dir("images");
        for (const Logo& logo : row.pngs)
            write_png(base, "images/" + logo.name, logo.width, logo.height, logo.rgba);
        // The content begins with a PNG signature but has no image behind it, so the file exists
        // and fails only when it is decoded.
        for (const std::string& name : row.damaged)
            base.write("images/" + name, "\x89PNG\r\n\x1a\n damaged beyond repair");
        if (row.svg != nullptr)
            base.write("images/QOR-logo.svg", row.svg);
        apply_icons(ThemeSettings{}, base.path());
        EXPECT_EQ(default_icons(), row.expected.empty() ? std::vector<Shape>{sentinel} : row.expected);
    }
}

TEST_F(IconState, SearchPathAndFolderTheme)
{
    const std::string index = "[Icon Theme]\nName=QOR-folders\nInherits=hicolor\nDirectories=\n";
    {
        SCOPED_TRACE("marker under QOR_SETTINGS");
        const ScratchDir base;
        const ScratchDir user;
        const ScopedEnv settings_dir("QOR_SETTINGS", user.path());
        user.write("icons/QOR-folders/index.theme", index);
        apply_icons(ThemeSettings{}, base.path());
        // The program's images come before the user's icons in the path, and both are appended at
        // its end.
        EXPECT_EQ(search_path_tail(2), (std::vector<std::string>{base / "images", user / "icons"}));
        EXPECT_EQ(icon_theme_name(), "QOR-folders");
    }
    // The marker must be a regular file. In both cases the images folder is the last entry, so no
    // user folder was appended after it, and the icon theme name stays as it was.
    for (const bool marker_is_directory : {false, true}) {
        SCOPED_TRACE(marker_is_directory ? "marker is a directory" : "no marker");
        // The block before switched the theme to QOR-folders, so the sentinel is set again to make
        // an unwanted change visible.
        Gtk::Settings::get_default()->property_gtk_icon_theme_name() = sentinel_theme;
        const ScratchDir base;
        const ScratchDir user;
        const ScopedEnv settings_dir("QOR_SETTINGS", user.path());
        if (marker_is_directory)
            user.make_dir("icons/QOR-folders/index.theme");
        apply_icons(ThemeSettings{}, base.path());
        EXPECT_EQ(search_path_tail(1), (std::vector<std::string>{base / "images"}));
        EXPECT_EQ(icon_theme_name(), sentinel_theme);
    }
    {
        SCOPED_TRACE("single-user value from the user's own file, QOR_SETTINGS unset");
        Gtk::Settings::get_default()->property_gtk_icon_theme_name() = sentinel_theme;
        const ScratchDir base;
        const ScopedEnv settings_dir("QOR_SETTINGS", std::nullopt);
        // The options in the base folder turn multi-user mode off, which leads the loading on to
        // the options under mysettings. The theme name "Mine" stands only in that second file.
        base.write("options", "[General]\nMultiUser=false\n");
        base.write("mysettings/options", "[General]\nMultiUser=false\nTheme=Mine\n");
        base.write("mysettings/icons/QOR-folders/index.theme", index);
        const ThemeSettings settings = load_theme_settings(base.path());
        // Confirms that the second file was read; the icon checks below depend on the single-user
        // value carried in these settings.
        ASSERT_EQ(settings.theme, "Mine");
        apply_icons(settings, base.path());
        EXPECT_EQ(search_path_tail(2), (std::vector<std::string>{base / "images", base / "mysettings/icons"}));
        EXPECT_EQ(icon_theme_name(), "QOR-folders");
    }
}

}  // namespace
}  // namespace qor
