// Server errors as command errors: the general conversion, and the one in
// which the offline and forbidden cases carry the caller's sentences.

#include <gtest/gtest.h>

#include "apps/desktop/native/commands/command_error.h"

namespace quorvane::commands {
namespace {

using server::ServerError;

TEST(ServerErrorConversion, CodesMessagesAndCallerSentences) {
    constexpr std::string_view kOffline = "Connect to the server to move a shared project.";
    constexpr std::string_view kForbidden = "Only editors and owners can move shared projects.";
    struct Case {
        ServerError error;
        CommandError general;
        CommandError with_messages;
    };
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
        EXPECT_EQ(serialize_command_error(server_error_to_command_error(c.error)),
                  R"({"code":")" + c.general.code + R"(","message":")" + c.general.message + R"("})");
    }
}

}  // namespace
}  // namespace quorvane::commands
