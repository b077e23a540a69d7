#include "dialogs/builtin_texts.h"

#include <glib.h>
#include <glib/gi18n.h>
#include <libintl.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace qor {
namespace {

// N_ marks the titles for xgettext, which collects them, with the comment above each, into
// po/qor-dialogs.pot.
constexpr const char* english_titles[] = {
    // Window title of a message that informs.
    N_("Information"),
    // Window title of a warning message.
    N_("Warning"),
    // Window title of an error message.
    N_("Error"),
    // Window title of a yes/no question.
    N_("Question"),
    // Window title of a progress bar that follows a running job.
    N_("Progress"),
    // Window title of the file chooser that opens files or folders.
    N_("Select a file"),
    // Window title of the file chooser that names a file to save.
    N_("Select a file to save"),
    // Window title of a dialog that asks for one line of text.
    N_("Add a new entry"),
    // Window title of a list whose rows the user picks.
    N_("Select items from the list"),
    // Window title of a slider that sets a number.
    N_("Select a value"),
};
static_assert(std::size(english_titles) == static_cast<std::size_t>(DefaultTitle::SelectValue) + 1,
              "one English title for each DefaultTitle, in the order of the enumeration");

// Not marked: GTK's catalogue translates these, the program's own must not hold them.
constexpr const char* english_buttons[] = {"_OK", "_Cancel", "_Yes", "_No", "_Open", "_Save"};
static_assert(std::size(english_buttons) == static_cast<std::size_t>(DefaultButton::Save) + 1,
              "one English label for each DefaultButton, in the order of the enumeration");

template <typename Enumeration, std::size_t count>
constexpr std::array<Enumeration, count> enumerate()
{
    std::array<Enumeration, count> all{};
    for (std::size_t i = 0; i < count; ++i)
        all[i] = static_cast<Enumeration>(i);
    return all;
}

constexpr auto all_titles = enumerate<DefaultTitle, std::size(english_titles)>();
constexpr auto all_buttons = enumerate<DefaultButton, std::size(english_buttons)>();

// A catalogue of the domain for the language, "ll" or "ll_CC", where gettext would look for it.
bool has_catalogue(const char* domain, const std::string& language)
{
    const char* dir = bindtextdomain(domain, nullptr);
    if (dir == nullptr)
        return false;
    const std::string path = std::string(dir) + "/" + language + "/LC_MESSAGES/" + domain + ".mo";
    return access(path.c_str(), R_OK) == 0;
}

// The languages the environment names, in the order gettext would try them.
std::vector<std::string> asked_languages()
{
    std::vector<std::string> asked;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            asked.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            asked.emplace_back(value);
            break;
        }
    }
    return asked;
}

}  // namespace

bool asks_for_a_translated_language()
{
    for (std::string language : asked_languages()) {
        // ll_CC.codeset@modifier: the catalogues are found by ll_CC@modifier, ll@modifier, ll_CC or ll.
        const std::size_t at = language.find('@');
        const std::string modifier = at == std::string::npos ? std::string() : language.substr(at);
        language = language.substr(0, language.find_first_of(".@"));
        const std::string base = language.substr(0, language.find('_'));
        if (base.empty() || base == "C" || base == "POSIX")
            continue;
        std::vector<std::string> names;
        if (!modifier.empty())
            names = {language + modifier, base + modifier};
        // English is the titles' own language; only a modifier (a script, as in en@shaw) makes it another.
        if (base != "en")
            names.insert(names.end(), {language, base});
        for (const std::string& name : names) {
            if (has_catalogue(text_domain, name) || has_catalogue(toolkit_text_domain, name))
                return true;
        }
    }
    return false;
}

void bind_text_domain(const std::string& locale_dir)
{
    if (!locale_dir.empty())
        bindtextdomain(text_domain, locale_dir.c_str());
    // Widgets take UTF-8 whatever the locale's own character set is.
    bind_textdomain_codeset(text_domain, "UTF-8");
}

const char* english_text(DefaultTitle title)
{
    return english_titles[static_cast<std::size_t>(title)];
}

const char* english_text(DefaultButton button)
{
    return english_buttons[static_cast<std::size_t>(button)];
}

const char* shown_text(DefaultTitle title)
{
    return g_dgettext(text_domain, english_text(title));
}

const char* shown_text(DefaultButton button)
{
    return g_dgettext(toolkit_text_domain, english_text(button));
}

std::span<const DefaultTitle> every_default_title()
{
    return all_titles;
}

std::span<const DefaultButton> every_default_button()
{
    return all_buttons;
}

}  // namespace qor
