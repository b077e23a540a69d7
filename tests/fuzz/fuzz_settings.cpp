// The parent application's settings file as arbitrary bytes, read over the defaults.
#include "appearance/theme_settings.h"

#include "fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// The file every input is written to, in the temporary folder, removed when the process ends.
class InputFile {
public:
    InputFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/qor-fuzz-settings-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd >= 0)
            close(fd);
    }
    ~InputFile() { unlink(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const InputFile input;
    const std::string& path = input.path();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    const qor::ThemeSettings defaults;
    qor::ThemeSettings settings;
    qor::load_settings_file(path, settings);

    // Reading twice gives the same record: a file is read whole or up to its first fault, never at random.
    qor::ThemeSettings again;
    qor::load_settings_file(path, again);
    FUZZ_CHECK(settings == again);

    // A file without the group the reading starts from contributes nothing at all.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("[General]") == std::string::npos)
        FUZZ_CHECK(settings == defaults);
    // Fonts and colours are read only after the group "GUI" was found.
    if (text.find("[GUI]") == std::string::npos)
        FUZZ_CHECK(settings.font_family == defaults.font_family && settings.font_size == defaults.font_size &&
                   settings.background == defaults.background && settings.foreground == defaults.foreground &&
                   settings.highlight == defaults.highlight);
    return 0;
}
