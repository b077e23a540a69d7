#include "dialogs/builtin_texts.h"

#include "cli/report.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <locale.h>

namespace qor {
namespace {

// Gettext's choice of language, as a user's LANGUAGE makes it, for the length of a scope. C.UTF-8 needs no
// generated locale, and gettext honours LANGUAGE under it; setting the locale also drops what gettext has
// looked up under the language before.
class InLanguage {
public:
    explicit InLanguage(const std::string& language)
        : saved_locale_(setlocale(LC_ALL, nullptr)), language_("LANGUAGE", language)
    {
        setlocale(LC_ALL, "C.UTF-8");
    }
    ~InLanguage() { setlocale(LC_ALL, saved_locale_.c_str()); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    std::string saved_locale_{};
    test::ScopedEnv language_;
};

struct CatalogueEntry {
    std::string translation{};
    bool fuzzy = false;
};

std::string unquote(const std::string& line)
{
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    std::string text;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (line[i] == '\\' && i + 1 < last) {
            const char escaped = line[++i];
            text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        } else {
            text += line[i];
        }
    }
    return text;
}

// The entries of a .po or .pot file by msgid, read as msgfmt reads them: a fuzzy entry is not a translation.
std::map<std::string, CatalogueEntry> read_catalogue(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::map<std::string, CatalogueEntry> entries;
    std::string msgid, msgstr, line;
    std::string* field = nullptr;
    bool fuzzy = false;
    const auto finish = [&] {
        if (field != nullptr && !msgid.empty())
            entries[msgid] = CatalogueEntry{msgstr, fuzzy};
        msgid.clear();
        msgstr.clear();
        field = nullptr;
        fuzzy = false;
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            finish();
        } else if (line.rfind("#,", 0) == 0) {
            fuzzy = fuzzy || line.find("fuzzy") != std::string::npos;
        } else if (line.rfind("msgid ", 0) == 0) {
            field = &msgid;
            *field = unquote(line);
        } else if (line.rfind("msgstr ", 0) == 0) {
            field = &msgstr;
            *field = unquote(line);
        } else if (line[0] == '"' && field != nullptr) {
            *field += unquote(line);
        }
    }
    finish();
    return entries;
}

std::vector<std::string> catalogue_languages()
{
    std::ifstream in(QOR_SOURCE_PO_DIR "/LINGUAS");
    std::vector<std::string> languages;
    std::string word;
    while (in >> word) {
        if (word[0] == '#')
            std::getline(in, word);
        else
            languages.push_back(word);
    }
    return languages;
}

// The languages of GTK's own catalogue as installed: each folder of its locale directory that holds it. GTK's
// catalogues lie where gettext looks for them unless GTK has bound its domain elsewhere.
std::vector<std::string> toolkit_languages()
{
    const std::filesystem::path dir = bindtextdomain(toolkit_text_domain, nullptr);
    const std::string file = std::string(toolkit_text_domain) + ".mo";
    std::vector<std::string> languages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (std::filesystem::exists(entry.path() / "LC_MESSAGES" / file, error))
            languages.push_back(entry.path().filename().string());
    }
    return languages;
}

// English, of any country, reads the titles as they are written; a modifier names another script (en@shaw).
bool is_the_titles_own_language(const std::string& language)
{
    return language.substr(0, language.find_first_of("_@")) == "en" && language.find('@') == std::string::npos;
}

bool holds(const std::vector<std::string>& languages, const std::string& language)
{
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

// A new dialog kind names its title in the table, and this makes sure the catalogue followed: the template
// and every language hold it, and the catalogue the build made gives the program that language's words.
TEST(Catalogue, EveryDefaultTitleIsTranslatedInEveryLanguage)
{
    const std::vector<std::string> languages = catalogue_languages();
    const auto template_entries = read_catalogue(std::string(QOR_SOURCE_PO_DIR "/") + text_domain + ".pot");
    bind_text_domain(QOR_BUILD_LOCALE_DIR);
    for (const DefaultTitle title : every_default_title()) {
        const std::string english = english_text(title);
        SCOPED_TRACE(english);
        EXPECT_TRUE(template_entries.count(english)) << "not in the template: regenerate it";
        for (const std::string& language : languages) {
            SCOPED_TRACE(language);
            const auto entries = read_catalogue(QOR_SOURCE_PO_DIR "/" + language + ".po");
            const auto found = entries.find(english);
            ASSERT_NE(found, entries.end());
            EXPECT_FALSE(found->second.fuzzy);
            EXPECT_NE(found->second.translation, "");
            const InLanguage in_language(language);
            EXPECT_STREQ(shown_text(title), found->second.translation.c_str());
        }
    }
}

// Where GTK's own catalogue has a language, so must the program's: otherwise the title would be the one
// English word of the dialog. The languages are GTK's as installed, so that the list cannot fall behind.
TEST(Catalogue, EveryLanguageGtkSpeaksIsOneOfOurs)
{
    const std::vector<std::string> ours = catalogue_languages();
    const std::vector<std::string> gtks = toolkit_languages();
    ASSERT_TRUE(holds(gtks, "de")) << "GTK's catalogues are not in " << bindtextdomain(toolkit_text_domain, nullptr);
    for (const std::string& language : gtks) {
        if (!is_the_titles_own_language(language)) {
            EXPECT_TRUE(holds(ours, language)) << language << " is GTK's but not in po/LINGUAS";
        }
    }
}

// A regional variant reads the catalogue of its language, and a script or a variety that GTK words apart has
// a catalogue of its own: Brazilian Portuguese is no stand-in for the European one, which GTK's "pt" is.
TEST(Catalogue, VariantsReadTheCatalogueOfTheirLanguage)
{
    bind_text_domain(QOR_BUILD_LOCALE_DIR);
    const std::pair<const char*, const char*> cases[] = {
        {"pt_PT", "pt"},
        {"pt_BR", "pt_BR"},
        {"pt_AO", "pt"},
        {"ca_AD", "ca"},
        {"ca@valencia", "ca@valencia"},
        {"ca_ES@valencia", "ca@valencia"},
        {"de_AT", "de"},
        {"nb_NO", "nb"},
        {"zh_HK", "zh_HK"},
        {"sr_ME", "sr"},
        {"sr_RS@latin", "sr@latin"},
        {"uz_UZ@cyrillic", "uz@cyrillic"},
        {"en_GB@shaw", "en@shaw"},
    };
    for (const auto& [variant, language] : cases) {
        SCOPED_TRACE(variant);
        const auto entries = read_catalogue(QOR_SOURCE_PO_DIR "/" + std::string(language) + ".po");
        const InLanguage in_language(variant);
        const DefaultTitle title = DefaultTitle::SelectFileToSave;
        EXPECT_EQ(shown_text(title), entries.at(english_text(title)).translation);
    }
    // A variety's own catalogue is there for the words in which GTK's differ from its language's.
    const struct {
        const char *language, *variety;
        DefaultTitle title;
    } differences[] = {
        {"pt", "pt_BR", DefaultTitle::SelectFile},
        {"ca", "ca@valencia", DefaultTitle::SelectFileToSave},
        {"sr", "sr@ije", DefaultTitle::SelectValue},
    };
    for (const auto& [language, variety, title] : differences) {
        SCOPED_TRACE(variety);
        const std::string english = english_text(title);
        EXPECT_NE(read_catalogue(QOR_SOURCE_PO_DIR "/" + std::string(language) + ".po").at(english).translation,
                  read_catalogue(QOR_SOURCE_PO_DIR "/" + std::string(variety) + ".po").at(english).translation);
    }
}

TEST(Catalogue, EnglishWithoutALanguage)
{
    const InLanguage none("");
    bind_text_domain(QOR_BUILD_LOCALE_DIR);
    for (const DefaultTitle title : every_default_title())
        EXPECT_STREQ(shown_text(title), english_text(title));
    for (const DefaultButton button : every_default_button())
        EXPECT_STREQ(shown_text(button), english_text(button));
}

// The labels are looked up under GTK's own keys: a key GTK lacks would leave one button English in a
// translated dialog. French and Chinese translate all six, and keep an access key in each.
// Whether losing the locale loses the user a language: only where a catalogue has texts in it.
TEST(Catalogue, KnowsWhichAskedLanguagesHaveTexts)
{
    bind_text_domain(QOR_BUILD_LOCALE_DIR);
    using Env = std::optional<std::string>;
    const struct {
        const char* name;
        Env language, all, messages, lang;
        bool translated;
    } cases[] = {
        {"a language of the program's catalogue", {}, {}, {}, "pt_BR.UTF-8", true},
        {"its country unknown, the language known", {}, {}, {}, "fr_QQ.UTF-8", true},
        {"a modifier", {}, {}, {}, "de_DE.UTF-8@euro", true},
        {"English in another script", "en@shaw", {}, {}, "C.UTF-8", true},
        {"English with a modifier no catalogue has", {}, {}, {}, "en_IE.UTF-8@euro", false},
        {"English", {}, {}, {}, "en_GB.UTF-8", false},
        {"C", {}, {}, {}, "C.UTF-8", false},
        {"a language no catalogue has", {}, {}, {}, "xx_QQ.UTF-8", false},
        {"nothing named", {}, {}, {}, {}, false},
        {"LANGUAGE first", "xx:ja", {}, {}, "C.UTF-8", true},
        {"LC_ALL before LANG", {}, "C", {}, "de_DE.UTF-8", false},
        {"LC_MESSAGES before LANG", {}, {}, "it_IT.UTF-8", "C.UTF-8", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnv language("LANGUAGE", c.language), all("LC_ALL", c.all),
            messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(asks_for_a_translated_language(), c.translated);
    }
}

TEST(DefaultButtons, AreGtksOwnTranslationsWithTheirMnemonics)
{
    for (const char* language : {"fr", "zh_CN"}) {
        SCOPED_TRACE(language);
        const InLanguage in_language(language);
        for (const DefaultButton button : every_default_button()) {
            SCOPED_TRACE(english_text(button));
            const std::string shown = shown_text(button);
            EXPECT_NE(shown, english_text(button));
            EXPECT_NE(shown.find('_'), std::string::npos);
        }
    }
}

// Failure messages end with the system's description of the error, which the C library translates.
TEST(ErrorText, StaysEnglishInAnotherLanguage)
{
    const InLanguage german("de");
    ASSERT_STRNE(std::strerror(EBADF), "Bad file descriptor") << "the C library's German catalogue is missing";
    EXPECT_EQ(error_text(EBADF), "Bad file descriptor");
    EXPECT_EQ(error_text(ENOSPC), "No space left on device");
}

}  // namespace
}  // namespace qor
