#include "apps/desktop/native/shell/single_instance.h"

#include <gtk/gtk.h>

#include <system_error>
#include <utility>

namespace quorvane::shell {

std::string instance_name(std::string_view identifier, const std::filesystem::path& data_dir) {
    // The same directory by another spelling (a symbolic link, a doubled
    // separator) is the same program's.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(data_dir, ec);
    if (ec) path = data_dir.lexically_normal();
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, path.c_str(), -1);
    std::string name = std::string(identifier) + ".d" + std::string(digest, 32);
    g_free(digest);
    return g_application_id_is_valid(name.c_str()) ? name : std::string();
}

SingleInstance::SingleInstance(const std::string& name) {
    if (name.empty()) return;
    application_ = gtk_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto* self = static_cast<SingleInstance*>(data);
                         if (self->show_) self->show_();
                     }),
                     this);
    // Without a session bus this succeeds as the name's only owner; it fails
    // when a bus refuses the name, and the program then goes on unnamed.
    GError* error = nullptr;
    registered_ = g_application_register(G_APPLICATION(application_), nullptr, &error);
    g_clear_error(&error);
}

SingleInstance::~SingleInstance() {
    if (application_) g_object_unref(application_);
}

bool SingleInstance::owned_elsewhere() const {
    return registered_ && g_application_get_is_remote(G_APPLICATION(application_));
}

void SingleInstance::hand_over() {
    // The owner is told with the launcher's startup id (GtkApplication
    // sends it), so a window manager lets it take the focus.
    g_application_activate(G_APPLICATION(application_));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_))) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
}

void SingleInstance::on_hand_over(std::function<void()> show) {
    show_ = std::move(show);
}

}  // namespace quorvane::shell
