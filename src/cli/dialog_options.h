#pragma once

#include <glibmm/ustring.h>

#include <vector>

namespace qor {

// The dialog the command line asks for: None until an option names one, and one kind per run. Only the names
// count; nothing stores or compares the numbers behind them.
enum class DialogKind : int {
    None = 0,
    Info,
    Warning,
    Error,
    Question,
    Progress,
    FileSelection,
    Entry,
    List,
    Scale,
};

enum class ExitStatus : int {
    Ok = 0,
    Cancel = 1,
    Timeout = 5,
    Error = 255,
};

// Every value the command line can set, with the defaults a script gets when it leaves an option out.
struct DialogOptions {
    DialogKind kind = DialogKind::None;
    Glib::ustring title{};
    Glib::ustring text{};
    Glib::ustring ok_label{};
    Glib::ustring cancel_label{};
    int width = -1;
    int height = -1;
    int timeout = 0;
    bool no_wrap = false;
    bool no_markup = false;
    int percentage = 0;
    bool pulsate = false;
    bool auto_close = false;
    bool auto_kill = false;
    bool no_cancel = false;
    bool save = false;
    bool directory = false;
    bool multiple = false;
    bool confirm_overwrite = false;
    Glib::ustring filename{};
    std::vector<Glib::ustring> file_filters{};
    Glib::ustring entry_text{};
    bool hide_text = false;
    std::vector<Glib::ustring> columns{};
    bool checklist = false;
    bool radiolist = false;
    bool hide_header = false;
    int print_column = 1;
    // A toggle list prints its first text column unless the script asked for a column.
    bool print_column_given = false;
    std::vector<int> hide_columns{};
    std::vector<Glib::ustring> rows{};
    double value = 0;
    double min_value = 0;
    double max_value = 100;
    double step = 1;
    Glib::ustring separator{"|"};
};

}  // namespace qor
