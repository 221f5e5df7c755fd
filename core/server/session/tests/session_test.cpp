// The server session: who is signed in where, the client every server call
// takes, and what each change writes to "server.json".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/server/session/session.h"
#include "core/server/testing/support.h"

namespace quorvane::server::testing {
namespace {

using session::ServerSession;
using session::session_error_display;
using session::SessionError;

// The id is the same for every name, so users differ in name and e-mail only. user("ada") equals
// the lastUser of kSignedInA in every field.
records::UserInfo user(const std::string& name) {
    return records::UserInfo{text::parse_uuid("0190a000-0000-7000-8000-000000000001").value(),
                             name + "@example.test", name, "", false};
}

std::string outcome(const SessionError& e) {
    return session_error_display(e);
}

// A session with its own directory and with token stores the test can fill or make fail. The file
// has to be given to the constructor, because the settings are read when the session is loaded.
struct SessionWorld {
    explicit SessionWorld(std::optional<std::string> file = std::nullopt) {
        if (file) write_file(path(), *file);
        session = session::load_server_session(path(), stores);
    }
    std::filesystem::path path() const { return dir.path() / "server.json"; }
    std::optional<std::string> file() const { return read_file(path()); }

    TempDir dir;
    std::shared_ptr<MemoryTokenStores> stores = std::make_shared<MemoryTokenStores>();
    std::shared_ptr<ServerSession> session;
};

// Written on one line, while the session writes its file indented over several lines. A file still
// equal to this text has therefore not been rewritten.
const std::string kSignedInA =
    R"({"baseUrl":"https://a.test","lastUser":{"id":"0190a000-0000-7000-8000-000000000001",)"
    R"("email":"ada@example.test","name":"ada","avatarUrl":"","isAdmin":false}})";

TEST(ServerSession, SetBaseUrlNormalisesWritesAndSwapsTheClient) {
    SessionWorld w;
    const auto before = w.session->current_client();
    ASSERT_TRUE(before);
    // The blanks around it and both trailing slashes go, but the capitals of the scheme and the
    // host stay.
    auto set = w.session->set_base_url("  HTTPS://Example.test/base//  ");
    ASSERT_TRUE(set.ok()) << outcome(set.error());
    EXPECT_EQ(*set, "HTTPS://Example.test/base");
    EXPECT_EQ(w.file(), "{\n  \"baseUrl\": \"HTTPS://Example.test/base\",\n  \"lastUser\": null\n}");
    // The text goes through a file with this suffix first; none may be left after a successful
    // save.
    EXPECT_FALSE(std::filesystem::exists(w.path().string() + ".tmp"));
    EXPECT_EQ(w.session->current_base_url(), "HTTPS://Example.test/base");
    const auto after = w.session->current_client();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->base_url(), "HTTPS://Example.test/base");
}

TEST(ServerSession, ARefusedUrlChangesNothing) {
    // One input for each reason to refuse: a question mark, another scheme, no host, no scheme at
    // all. Each gets a fresh session, so one cannot hide what another changed.
    for (const char* input : {"http://h?", "ftp://h.test", "https://", "h.test"}) {
        SCOPED_TRACE(input);
        SessionWorld w(kSignedInA);
        const auto client = w.session->current_client();
        auto set = w.session->set_base_url(input);
        ASSERT_FALSE(set.ok());
        EXPECT_EQ(set.error(), SessionError::invalid_url());
        EXPECT_EQ(outcome(set.error()),
                  "The server URL must start with http:// or https:// and contain a host name.");
        EXPECT_EQ(w.file(), kSignedInA);
        EXPECT_EQ(w.session->current_base_url(), "https://a.test");
        EXPECT_EQ(w.session->signed_in_user_snapshot(), user("ada"));
        // The same client object, not just one with the same address.
        EXPECT_EQ(w.session->current_client(), client);
    }
}

TEST(ServerSession, TheRememberedUserStaysOnlyWithItsServer) {
    const struct {
        const char* input;
        bool keeps_user;
    } cases[] = {
        {"https://a.test", true},
        {"https://a.test/", true},  // the same after normalising
        {"https://A.test", false},  // compared as typed
        {"https://b.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        SessionWorld w(kSignedInA);
        const auto client = w.session->current_client();
        ASSERT_TRUE(w.session->set_base_url(c.input).ok());
        // Replaced even for the same server: the next call renews its token.
        EXPECT_NE(w.session->current_client(), client);
        const auto remembered = w.session->signed_in_user_snapshot();
        EXPECT_EQ(remembered.has_value(), c.keeps_user);
        // Reads the file back, so the user in memory and the one on disk must agree, whether kept
        // or dropped.
        EXPECT_EQ(session::load_server_settings(w.path()).last_user, remembered);
    }
}

TEST(ServerSession, AFailedWriteKeepsTheOldUrlUserAndClient) {
    SessionWorld w(kSignedInA);
    const auto client = w.session->current_client();
    // A directory standing at the temporary file's path makes opening that file fail, before
    // server.json is replaced.
    std::filesystem::create_directory(w.path().string() + ".tmp");
    auto set = w.session->set_base_url("https://b.test");
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(outcome(set.error()), "Could not save settings: Is a directory (os error 21)");
    // The change is all or nothing: the address, the user and the client in memory may move only
    // once the file is written.
    EXPECT_EQ(w.session->current_base_url(), "https://a.test");
    EXPECT_EQ(w.session->signed_in_user_snapshot(), user("ada"));
    EXPECT_EQ(w.session->current_client(), client);
    EXPECT_EQ(w.file(), kSignedInA);

    // Once the file can be written again, the change goes through whole.
    std::filesystem::remove(w.path().string() + ".tmp");
    ASSERT_TRUE(w.session->set_base_url("https://b.test").ok());
    EXPECT_EQ(w.session->current_client()->base_url(), "https://b.test");
    // ada belonged to a.test, so moving to b.test forgets her.
    EXPECT_FALSE(w.session->signed_in_user_snapshot());
}

TEST(ServerSession, RememberingWritesOnlyAChange) {
    SessionWorld w(kSignedInA);
    // Equal in every field: no write (the file would be back otherwise).
    std::filesystem::remove(w.path());
    ASSERT_TRUE(w.session->remember_signed_in_user(user("ada")).ok());
    EXPECT_FALSE(w.file());

    ASSERT_TRUE(w.session->remember_signed_in_user(user("grace")).ok());
    EXPECT_EQ(session::load_server_settings(w.path()).last_user, user("grace"));
    ASSERT_TRUE(w.session->remember_signed_in_user(std::nullopt).ok());
    EXPECT_EQ(w.file(), "{\n  \"baseUrl\": \"https://a.test\",\n  \"lastUser\": null\n}");
    // Forgetting when no user is remembered changes nothing, so the removed file must not come
    // back.
    std::filesystem::remove(w.path());
    ASSERT_TRUE(w.session->remember_signed_in_user(std::nullopt).ok());
    EXPECT_FALSE(w.file());

    // A failed write still leaves the new user remembered.
    std::filesystem::create_directory(w.path().string() + ".tmp");
    auto failed = w.session->remember_signed_in_user(user("ada"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(outcome(failed.error()), "Could not save settings: Is a directory (os error 21)");
    // Unlike set_base_url, which keeps the old state when the write fails, the change in memory
    // stands and the error is only reported.
    EXPECT_EQ(w.session->signed_in_user_snapshot(), user("ada"));
}

TEST(ServerSession, SignedInMeansAClientAndAStoredRefreshToken) {
    SessionWorld w(kSignedInA);
    // Asks the session anew at each call and turns either result into text, so success and refusal
    // compare in the same way.
    auto snapshot = [&] {
        auto s = w.session->server_state_snapshot();
        return s.ok() ? "client of " + s.value()->base_url() : outcome(s.error());
    };
    const std::string signed_out = "Sign in to a Quorvane server first.";
    // A remembered user alone is not a sign-in.
    EXPECT_EQ(snapshot(), signed_out);
    w.stores->put("https://a.test", "R1");
    EXPECT_EQ(snapshot(), "client of https://a.test");
    // A token that is stored but cannot be read counts as signed out; passing nullopt below lifts
    // the failure again.
    w.stores->fail(MemoryTokenStores::Operation::get, "locked");
    EXPECT_EQ(snapshot(), signed_out);
    w.stores->fail(MemoryTokenStores::Operation::get, std::nullopt);

    // Away to B and back to A: A's token was never touched.
    ASSERT_TRUE(w.session->set_base_url("https://b.test").ok());
    // Nothing is stored for b.test, and tokens are looked up by server address.
    EXPECT_EQ(snapshot(), signed_out);
    ASSERT_TRUE(w.session->set_base_url("https://a.test").ok());
    EXPECT_EQ(snapshot(), "client of https://a.test");
    // Leaving for b.test dropped the remembered user, and coming back does not restore it. The
    // stored token is enough for the sign-in, so the state above is still the client of a.test.
    EXPECT_FALSE(w.session->signed_in_user_snapshot());
    EXPECT_EQ(w.stores->stored("https://a.test"), "R1");
}

TEST(ServerSession, ErrorTexts) {
    // Where a factory takes a detail, it must stand unchanged after the fixed opening; invalid_url
    // and no_server take none.
    const struct {
        SessionError error;
        std::string text;
    } cases[] = {
        {SessionError::invalid_url(),
         "The server URL must start with http:// or https:// and contain a host name."},
        {SessionError::settings("Permission denied (os error 13)"),
         "Could not save settings: Permission denied (os error 13)"},
        {SessionError::client("server unreachable: builder error"),
         "could not create the server client: server unreachable: builder error"},
        {SessionError::listener("Address already in use"),
         "could not start the sign-in listener: Address already in use"},
        {SessionError::no_server(), "Sign in to a Quorvane server first."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.error), c.text);
}

}  // namespace
}  // namespace quorvane::server::testing
