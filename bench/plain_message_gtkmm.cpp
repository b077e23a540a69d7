// The same message dialog in plain gtkmm 3, started the way QOR-dialogs starts the toolkit.
#include <giomm/init.h>
#include <glibmm/init.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

int main(int argc, char** argv)
{
    Glib::init();
    Gio::init();
    // The toolkit gets a copy that holds the program name alone, so a message text that looks like
    // a GTK option is never parsed as one.
    int toolkit_argc = 1;
    char* toolkit_arguments[] = {argv[0], nullptr};
    char** toolkit_argv = toolkit_arguments;
    Gtk::Main toolkit(toolkit_argc, toolkit_argv, true);
    // The false turns markup off, so the text is shown literally; the last true makes the dialog
    // modal.
    Gtk::MessageDialog dialog(argc > 1 ? argv[1] : "", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, true);
    dialog.set_title("Information");
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    dialog.set_position(Gtk::WIN_POS_CENTER);
    dialog.show_all();
    dialog.present();
    return dialog.run() == Gtk::RESPONSE_OK ? 0 : 1;
}
