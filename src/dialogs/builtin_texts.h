#pragma once

#include <span>
#include <string>

namespace qor {

// The texts a dialog shows of its own accord, where the script gave none: window titles and button
// labels. Each is shown in the user's language (LC_MESSAGES, LANGUAGE) when a catalogue has it; the
// English text is the key the catalogues know it by, and what a C or English locale shows.

// In the program's own catalogue.
enum class DefaultTitle {
    Information,
    Warning,
    Error,
    Question,
    Progress,
    SelectFile,
    SelectFileToSave,
    AddEntry,
    SelectItems,
    SelectValue,
};

// GTK's own mnemonic labels, in GTK's catalogue, so that our buttons read word for word as those of the
// toolkit's dialogs and of the file chooser's own parts around them.
enum class DefaultButton { Ok, Cancel, Yes, No, Open, Save };

// The domain of the program's catalogue: LOCALE_DIR/LANGUAGE/LC_MESSAGES/qor-dialogs.mo.
inline constexpr const char* text_domain = "qor-dialogs";
// The domain of GTK 3's catalogue, installed with GTK.
inline constexpr const char* toolkit_text_domain = "gtk30";

// Where the program's catalogue lies; without a call, gettext's own default directory. GTK finds its own.
void bind_text_domain(const std::string& locale_dir);

// Whether the environment asks for a language other than English (LANGUAGE, then LC_ALL, LC_MESSAGES or
// LANG) that a catalogue, the program's or GTK's, has texts in: the language the dialogs' own texts would
// be shown in, were the C library able to load the locale.
bool asks_for_a_translated_language();

const char* english_text(DefaultTitle title);
const char* english_text(DefaultButton button);

// In the user's language; the English text where no catalogue has one. Owned by the catalogue: valid for
// the whole run.
const char* shown_text(DefaultTitle title);
const char* shown_text(DefaultButton button);

std::span<const DefaultTitle> every_default_title();
std::span<const DefaultButton> every_default_button();

}  // namespace qor
