#pragma once
// One program per data directory, by the platform's unique-application
// mechanism (GApplication on the session bus). The first start on a
// directory owns a bus name made from the application identifier and the
// directory; a later start there finds the name owned, asks its owner to
// bring its window to the front, and ends. Starts on other directories own
// other names and never meet. Without a session bus each start owns its
// name alone, and only the data directory's lock keeps a second one out.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

typedef struct _GApplication GApplication;

namespace quorvane::shell {

// The identifier, ".d" and 32 hex digits of the SHA-256 of the directory's
// path with its symbolic links resolved as far as it exists; empty when
// that is no name the bus takes (an identifier it refuses).
std::string instance_name(std::string_view identifier, const std::filesystem::path& data_dir);

class SingleInstance {
  public:
    // Registers `name` (none when empty) on the session bus, if there is
    // one. Main thread, with the display open.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Another program owns the name.
    bool owned_elsewhere() const;
    // Asks that owner to show its window; returns once the request has left.
    void hand_over();
    // What this program, the owner, does when a later start hands over:
    // `show` gets that start's startup notification id ("" for none).
    void on_hand_over(std::function<void(const std::string& startup_id)> show);

  private:
    GApplication* application_ = nullptr;
    bool registered_ = false;
    std::function<void(const std::string&)> show_;
};

}  // namespace quorvane::shell
