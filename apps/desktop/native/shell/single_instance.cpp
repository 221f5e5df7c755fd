#include "apps/desktop/native/shell/single_instance.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <system_error>
#include <utility>

namespace quorvane::shell {
namespace {

// An action rather than the plain activation, to carry the startup id: the
// plain one's platform data reaches only a subclass. (GtkApplication would
// carry it, but loads the icon theme as it registers, some 30 ms of the
// start.)
constexpr const char* kPresent = "present";

}  // namespace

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
    application_ = g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GSimpleAction* present = g_simple_action_new(kPresent, G_VARIANT_TYPE_STRING);
    g_signal_connect(present, "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant* startup_id, gpointer data) {
                         auto* self = static_cast<SingleInstance*>(data);
                         if (self->show_) self->show_(g_variant_get_string(startup_id, nullptr));
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(present));
    g_object_unref(present);
    // Without a session bus this succeeds as the name's only owner; it fails
    // when a bus refuses the name, and the program then goes on unnamed.
    GError* error = nullptr;
    registered_ = g_application_register(application_, nullptr, &error);
    g_clear_error(&error);
}

SingleInstance::~SingleInstance() {
    if (application_) g_object_unref(application_);
}

bool SingleInstance::owned_elsewhere() const {
    return registered_ && g_application_get_is_remote(application_);
}

void SingleInstance::hand_over() {
    // The launcher's id of this start, whose time lets a window manager give
    // the owner's window the focus instead of only flagging it.
    const char* startup_id = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
        startup_id = gdk_x11_display_get_startup_notification_id(display);
    g_action_group_activate_action(G_ACTION_GROUP(application_), kPresent,
                                   g_variant_new_string(startup_id ? startup_id : ""));
    if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
}

void SingleInstance::on_hand_over(std::function<void(const std::string&)> show) {
    show_ = std::move(show);
}

}  // namespace quorvane::shell
