// Server errors as command errors: the general conversion, and the one in
// which the offline and forbidden cases carry the caller's sentences.

#include <gtest/gtest.h>

#include "apps/desktop/native/commands/command_error.h"

namespace quorvane::commands {
namespace {

using server::ServerError;

// Each row goes through both conversions, once for the general text and once with the caller's
// sentences. The two expectations differ just for offline and forbidden. The other rows repeat the
// same pair, which pins that the caller's sentences do not leak into unrelated errors.
TEST(ServerErrorConversion, CodesMessagesAndCallerSentences) {
    constexpr std::string_view kOffline = "Connect to the server to move a shared project.";
    constexpr std::string_view kForbidden = "Only editors and owners can move shared projects.";
    struct Case {
        ServerError error;
        CommandError general;
        CommandError with_messages;
    };
    // An empty server code falls back to "server", and an empty message still leaves the prefix,
    // so status 500 gives "server error 500: " with its trailing space. A code the server did send
    // is passed on: "alreadyExists" with 409 and "taken" keeps its code and reads "server error
    // 409: taken".
    const Case cases[] = {
        {server::offline_error(server::TransportFailure::Send),
         {"offline", "server unreachable: error sending request"},
         {"offline", std::string(kOffline)}},
        {ServerError::forbidden(),
         {"forbidden", "you do not have permission for this"},
         {"forbidden", std::string(kForbidden)}},
        {ServerError::not_found(), {"notFound", "not found on the server"}, {"notFound", "not found on the server"}},
        {ServerError::session_expired(),
         {"sessionExpired", "your session has expired, please sign in again"},
         {"sessionExpired", "your session has expired, please sign in again"}},
        {ServerError::server("", "", 500), {"server", "server error 500: "}, {"server", "server error 500: "}},
        {ServerError::server("alreadyExists", "taken", 409),
         {"alreadyExists", "server error 409: taken"},
         {"alreadyExists", "server error 409: taken"}},
        {server::decode_error(),
         {"decode", "unexpected server response: error decoding response body"},
         {"decode", "unexpected server response: error decoding response body"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general.message);
        EXPECT_EQ(server_error_to_command_error(c.error), c.general);
        EXPECT_EQ(server_error_with_messages(c.error, kOffline, kForbidden), c.with_messages);
        // The expected JSON is joined by hand, code before message and without spaces. Nothing is
        // escaped here, so a new row whose text holds a quote or a backslash would need that
        // added.
        EXPECT_EQ(serialize_command_error(server_error_to_command_error(c.error)),
                  R"({"code":")" + c.general.code + R"(","message":")" + c.general.message + R"("})");
    }
}

TEST(CacheErrorConversion, EachKindHasItsCodeAndMessage) {
    using sync::CacheError;
    using Kind = CacheError::Kind;
    struct Case {
        CacheError error;
        CommandError expected;
    };
    // SQLite and document errors share the code "sync" and differ by their prefix. The SQLite
    // number 19 is dropped and its text kept.
    const Case cases[] = {
        // The server's own not-found, never the cache's.
        {CacheError::from_server(ServerError::not_found()), {"notFound", "not found on the server"}},
        {CacheError::from_sqlite({19, "UNIQUE constraint failed: projects.id"}),
         {"sync", "local cache error: UNIQUE constraint failed: projects.id"}},
        {CacheError::document("expected value at line 1 column 1"),
         {"sync", "invalid cached document: expected value at line 1 column 1"}},
        {CacheError::of(Kind::NotFound), {"notFound", "the item was not found in the local cache"}},
        {CacheError::of(Kind::AlreadyShared), {"alreadyShared", "this item is already shared"}},
        {CacheError::of(Kind::NotShared), {"notShared", "this project is not shared"}},
        {CacheError::of(Kind::Unsynced),
         {"unsynced", "Some changes to this project couldn't be uploaded yet. Try again after sync."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.message);
        EXPECT_EQ(cache_error_to_command_error(c.error), c.expected);
    }
    // size() counts bytes: 76 holds with the ASCII apostrophe in "couldn't", while a typographic
    // one takes three bytes in UTF-8 and would give 78.
    EXPECT_EQ(cache_error_to_command_error(CacheError::of(Kind::Unsynced)).message.size(), 76u);
    // The display text of the same error is worded separately from the command's message, so
    // changing one leaves the other as it was.
    EXPECT_EQ(sync::cache_error_display(CacheError::of(Kind::Unsynced)),
              "this project has changes that are not uploaded yet");
}

}  // namespace
}  // namespace quorvane::commands
