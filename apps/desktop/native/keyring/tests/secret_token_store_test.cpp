// The refresh tokens in a real keyring: a private session bus started with
// dbus-run-session, a gnome-keyring daemon unlocked on it with a test
// password and its files in a temporary home, and secret-tool to read back
// what was stored as another program would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/desktop/native/keyring/secret_token_store.h"

namespace quorvane::keyring {
namespace {

const char* kService = "com.quorvane.desktop.test";

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-keyring-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// The bus and the keyring live as long as this process keeps their input
// open; the bus address is the child's first line.
class KeyringSession {
  public:
    KeyringSession() : home_(temp_dir()) {
        int to_child[2], from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to_child[0], 0);
            ::dup2(from_child[1], 1);
            // The bus daemon's notices (it cannot raise its file limit here).
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) ::dup2(quiet, 2);
            ::close(to_child[1]);
            ::close(from_child[0]);
            ::setenv("HOME", home_.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
            ::execlp(
                "dbus-run-session", "dbus-run-session", "--", "sh", "-c",
                "printf %s quorvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null "
                "2>&1 && echo \"$DBUS_SESSION_BUS_ADDRESS\" && exec cat >/dev/null",
                static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        input_ = to_child[1];
        FILE* out = ::fdopen(from_child[0], "r");
        char line[4096] = {};
        if (out && std::fgets(line, sizeof line, out)) address_ = line;
        if (out) std::fclose(out);
        while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r'))
            address_.pop_back();
    }
    ~KeyringSession() {
        ::close(input_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    const std::string& address() const { return address_; }

    // What secret-tool finds for the item, as another program reads it.
    std::string lookup(const std::string& user) const {
        const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                    "' secret-tool lookup service '" + kService + "' username '" + user +
                                    "' 2>/dev/null";
        std::string found;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char chunk[256];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
                found.append(chunk, n);
            ::pclose(p);
        }
        return found;
    }

  private:
    std::string home_;
    pid_t pid_ = -1;
    int input_ = -1;
    std::string address_;
};

// Each test is its own process under ctest; the bus address is this
// process's own setting, read when the first connection is made.
TEST(SecretTokenStore, WithoutAKeyringEveryCallFails) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-bus", 1);
    SecretTokenStores stores(kService);
    auto store = stores.token_store_for_server("https://h.test");
    auto got = store->get();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().rfind("Couldn't access platform storage: ", 0), 0u) << got.error();
    auto set = store->set("R1");
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().rfind("Couldn't access platform storage: ", 0), 0u) << set.error();
    EXPECT_FALSE(store->remove().ok());
}

TEST(SecretTokenStore, KeepsOneTokenPerServerInARealKeyring) {
    KeyringSession keyring;
    ASSERT_FALSE(keyring.address().empty()) << "no session bus came up";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);

    SecretTokenStores stores(kService);
    auto a = stores.token_store_for_server("https://a.test");
    auto a_slash = stores.token_store_for_server("https://a.test/");
    auto b = stores.token_store_for_server("http://127.0.0.1:8080");

    auto before = a->get();
    ASSERT_TRUE(before.ok()) << before.error();
    EXPECT_EQ(*before, std::nullopt);
    ASSERT_TRUE(a->remove().ok());

    ASSERT_TRUE(a->set("R1").ok());
    ASSERT_TRUE(a->set("R2 \u00e9").ok());
    ASSERT_TRUE(b->set("S1").ok());
    EXPECT_EQ(a->get().value(), "R2 \u00e9");
    EXPECT_EQ(stores.token_store_for_server("https://a.test")->get().value(), "R2 \u00e9");
    EXPECT_EQ(a_slash->get().value(), std::nullopt);
    EXPECT_EQ(b->get().value(), "S1");
    EXPECT_EQ(keyring.lookup("refresh-token@https://a.test"), "R2 \u00e9");
    EXPECT_EQ(keyring.lookup("refresh-token@http://127.0.0.1:8080"), "S1");

    ASSERT_TRUE(a->remove().ok());
    EXPECT_EQ(a->get().value(), std::nullopt);
    EXPECT_EQ(keyring.lookup("refresh-token@https://a.test"), "");
    EXPECT_EQ(b->get().value(), "S1");
    // Another service name is another application's item.
    EXPECT_EQ(
        SecretTokenStores("com.example.other").token_store_for_server("http://127.0.0.1:8080")->get().value(),
        std::nullopt);
}

}  // namespace
}  // namespace quorvane::keyring
