/*
 * Each dialog is built, connected and shown, and the call then returns at once; the answer comes
 * later from the main loop through GTK's "response" signal. A small state on the heap carries the
 * caller's callback to that handler, which moves the callback out, destroys the dialog and only
 * then calls it. The state belongs to the signal connection, whose destroy notify frees it, so it
 * is released even when a dialog goes away without a response. The open and save pickers share one
 * builder and differ in the action, the button label and the use of the default path.
 */
#include "apps/desktop/native/shell/dialogs.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace quorvane::shell {
namespace {

// Positive ids cannot collide with GTK's built-in responses, which are negative, such as the one
// sent when the box is closed by its frame.
constexpr int kOk = 1;
constexpr int kCancel = 2;

struct MessageState {
    std::string ok_label;
    std::string cancel_label;
    std::function<void(std::string)> done;
};

struct FileState {
    std::function<void(std::optional<std::string>)> done;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions) {
            // "png" becomes the pattern "*.png", while "*" stays "*" and matches names without a
            // dot as well.
            const std::string pattern = ext == "*" ? "*" : "*." + ext;
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        // The chooser takes over the new filter's floating reference, so nothing is unreferenced
        // here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

void show_file_dialog(GtkWindow* parent, const FileDialog& dialog, GtkFileChooserAction action,
                      const char* accept, std::function<void(std::optional<std::string>)> done) {
    GtkWidget* chooser =
        gtk_file_chooser_dialog_new(dialog.title.empty() ? nullptr : dialog.title.c_str(), parent, action,
                                    "_Cancel", GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(fc, FALSE);
    add_filters(fc, dialog.filters);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        // A save path is split in two: "/home/u/notes.txt" opens the folder "/home/u" and suggests
        // "notes.txt". A bare "notes.txt" has no parent, so only the name is set. For opening, the
        // whole path is taken as the folder.
        if (!dialog.default_path.empty()) {
            const std::filesystem::path p(dialog.default_path);
            if (p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
            gtk_file_chooser_set_current_name(fc, p.filename().c_str());
        }
    } else if (!dialog.default_path.empty()) {
        gtk_file_chooser_set_current_folder(fc, dialog.default_path.c_str());
    }
    auto* state = new FileState{std::move(done)};
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
            auto* s = static_cast<FileState*>(data);
            std::optional<std::string> path;
            // Cancel and closing the dialog give other responses and leave `path` empty, as does
            // an accepted choice that has no local file name.
            if (response == GTK_RESPONSE_ACCEPT) {
                if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                    path = name;
                    g_free(name);
                }
            }
            // The callback leaves the state before the dialog is destroyed, because destroying it
            // takes down the connection that owns the state. A moved-from std::function has no
            // specified content, so it is cleared by hand; a second response would then find
            // nothing to call.
            auto done_fn = std::move(s->done);
            s->done = nullptr;
            gtk_widget_destroy(GTK_WIDGET(d));
            if (done_fn) done_fn(std::move(path));
        }),
        state, [](gpointer data, GClosure*) { delete static_cast<FileState*>(data); }, GConnectFlags(0));
    gtk_widget_show(chooser);
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageDialog& dialog,
                         std::function<void(std::string)> done) {
    GtkMessageType type = GTK_MESSAGE_INFO;
    if (dialog.kind == MessageDialog::Kind::Warning) type = GTK_MESSAGE_WARNING;
    if (dialog.kind == MessageDialog::Kind::Error) type = GTK_MESSAGE_ERROR;
    // With a title, the title is the main text and the message goes below it; without one, the
    // message is the main text. The "%s" format keeps percent signs in these texts from being read
    // as directives.
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
        GTK_BUTTONS_NONE, "%s", dialog.title.empty() ? dialog.message.c_str() : dialog.title.c_str());
    if (!dialog.title.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", dialog.message.c_str());
        gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
    }
    // Labels are the page's own texts, shown as they are (no mnemonics).
    if (dialog.cancel_label) {
        GtkWidget* cancel = gtk_dialog_add_button(GTK_DIALOG(box), dialog.cancel_label->c_str(), kCancel);
        gtk_button_set_use_underline(GTK_BUTTON(cancel), FALSE);
    }
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(box), dialog.ok_label.c_str(), kOk);
    gtk_button_set_use_underline(GTK_BUTTON(ok), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(box), kOk);

    // Without a cancel label both labels are the OK label, so the handler can treat every response
    // other than kOk as cancel and needs no case for a box with one button.
    auto* state =
        new MessageState{dialog.ok_label, dialog.cancel_label.value_or(dialog.ok_label), std::move(done)};
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
            auto* s = static_cast<MessageState*>(data);
            auto done_fn = std::move(s->done);
            s->done = nullptr;
            // Copied rather than referenced, since the state must not be read once the dialog is
            // destroyed.
            const std::string label = response == kOk ? s->ok_label : s->cancel_label;
            gtk_widget_destroy(GTK_WIDGET(d));
            if (done_fn) done_fn(label);
        }),
        state, [](gpointer data, GClosure*) { delete static_cast<MessageState*>(data); }, GConnectFlags(0));
    gtk_widget_show_all(box);
}

void show_open_dialog(GtkWindow* parent, const FileDialog& dialog,
                      std::function<void(std::optional<std::string>)> done) {
    show_file_dialog(parent, dialog, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", std::move(done));
}

void show_save_dialog(GtkWindow* parent, const FileDialog& dialog,
                      std::function<void(std::optional<std::string>)> done) {
    show_file_dialog(parent, dialog, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", std::move(done));
}

}  // namespace quorvane::shell
