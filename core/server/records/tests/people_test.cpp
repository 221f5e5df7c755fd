// People, workspaces, members, invitations and the sign-in answer: read from
// whole answer bodies, written compact for the interface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;
using testing::Case;
using testing::outcome;

// Feeds whole JSON bodies to the decoders for a user, workspace, member, invite, invite list and
// token answer, and compares the failure text or the compact text written back. The fault tables
// pair a body with "ok" or an exact message, and outcome() turns a decoder's result into that same
// text. The writing test goes the other way, from shuffled or unusual input to one fixed output.
// kUser ties them together: it is a readable user on its own, the user spliced into token bodies,
// and the text a token's user must be written back as.
const std::string kUser = ids(R"({"id":"@A","email":"a@x.test","name":"Ann","avatarUrl":"https://x.test/a.png","isAdmin":false})");

// A user may come as an object or as an array of its five fields in declared order. The array is
// strict on both sides: four elements give a length error, while a sixth is reported as trailing
// characters.
TEST(People, UserInfoFormsAndFaults) {
    const Case cases[] = {
        {kUser, "ok"},
        {ids(R"(["@A","a@x.test","Ann","https://x.test/a.png",false])"), "ok"},
        {ids(R"(["@A","a@x.test","Ann","https://x.test/a.png"])"),
         "invalid length 4, expected struct UserInfo with 5 elements"},
        {ids(R"(["@A","a@x.test","Ann","https://x.test/a.png",false,1])"), "trailing characters"},
        {ids(R"({"id":"@A","email":"a@x.test","name":"Ann","avatarUrl":null,"isAdmin":false})"),
         "invalid type: null, expected a string"},
        {ids(R"({"id":"@A","email":"a@x.test","name":"Ann","avatarUrl":""})"), "missing field `isAdmin`"},
        // The first missing field in declared order, not in text order.
        {ids(R"({"id":"@A","name":"Ann","avatarUrl":""})"), "missing field `email`"},
        {ids(R"({"id":"@A","email":"e","name":"n","avatarUrl":"","isAdmin":1})"),
         "invalid type: integer `1`, expected a boolean"},
        {ids(R"({"n":1,"id":"@A","o":{"p":[{}]},"email":"a@x.test","name":"Ann","s":"x",)"
             R"("avatarUrl":"https://x.test/a.png","a":[1,2],"isAdmin":false})"),
         "ok"},
        {R"("Ann")", "invalid type: string \"Ann\", expected struct UserInfo"},
        {ids(R"({"id":"@A","id":"@A","email":"e","name":"n","avatarUrl":"","isAdmin":true})"),
         "duplicate field `id`"},
        // Compared byte for byte, after escapes are resolved.
        {ids(R"({"ID":"@A","email":"e","name":"n","avatarUrl":"","isAdmin":true})"), "missing field `id`"},
        {ids(R"({"\u0069d":"@A","email":"e","name":"n","avatarUrl":"","isAdmin":true})"), "ok"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which body a
    // failure belongs to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_user_info(c.input)), c.expected);
    }
}

// These records share the reading rules of the user but add times, roles and optional ids, so the
// tables concentrate on those.
TEST(People, WorkspaceMemberAndInviteFaults) {
    // A repeated key is refused even when both values agree, as with the two "viewer" roles. A
    // createdAt holding only a date is text of the right kind that stops too early, so it gives
    // the time parser's own message rather than a type error.
    const Case workspaces[] = {
        {ids(R"({"id":"@A","name":"Team","role":"owner","createdAt":"2024-05-01T10:00:00Z"})"), "ok"},
        {ids(R"({"id":"@A","name":"Team","role":"viewer","role":"viewer","createdAt":"2024-05-01T10:00:00Z"})"),
         "duplicate field `role`"},
        {ids(R"({"id":"@A","name":"Team","role":"owner","createdAt":5})"),
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {ids(R"({"id":"@A","name":"Team","role":"owner","createdAt":"2024-05-01"})"), "premature end of input"},
        {ids(R"(["@A","Team","owner"])"), "invalid length 3, expected struct Workspace with 4 elements"},
        {R"("Team")", "invalid type: string \"Team\", expected struct Workspace"},
    };
    for (const Case& c : workspaces) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_workspace(c.input)), c.expected);
    }
    const Case members[] = {
        {ids(R"({"userId":"@A","email":"e","name":"n","avatarUrl":"","role":"editor","x":{"y":[1]}})"), "ok"},
        {ids(R"({"userId":"@A","email":"e","name":"n","avatarUrl":""})"), "missing field `role`"},
        {ids(R"({"userId":"@A","email":"e","name":"n","avatarUrl":null,"role":"editor"})"),
         "invalid type: null, expected a string"},
    };
    for (const Case& c : members) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_member(c.input)), c.expected);
    }
    // In object form invitedBy and acceptedAt may be left out, as the first body does, while the
    // array form needs null in their places. Two null acceptedAt members still count as a
    // duplicate, so it is the key's presence that matters and not its value. The UUID message
    // counts characters from 1, so the n of "nope" is at 1.
    const Case invites[] = {
        {R"({"email":"a@x.test","createdAt":"2024-05-01T10:00:00Z"})", "ok"},
        {ids(R"(["a@x.test",null,"2024-05-01T10:00:00Z",null])"), "ok"},
        // The optional elements must be there too.
        {ids(R"(["a@x.test","@A","2024-05-01T10:00:00Z"])"),
         "invalid length 3, expected struct Invite with 4 elements"},
        {R"({"email":"a@x.test","acceptedAt":null,"acceptedAt":null,"createdAt":"2024-05-01T10:00:00Z"})",
         "duplicate field `acceptedAt`"},
        {R"({"createdAt":"2024-05-01T10:00:00Z"})", "missing field `email`"},
        {R"({"email":"a@x.test","invitedBy":"nope","createdAt":"2024-05-01T10:00:00Z"})",
         "UUID parsing failed: invalid character: found `n` at 1"},
    };
    for (const Case& c : invites) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_invite(c.input)), c.expected);
    }
}

// A list gives either all its elements or the failure of the bad one: two good invites before a
// third without email do not yield a shorter list.
TEST(People, ListsFailWholeOnOneBadElement) {
    // Holds just the two required keys of an invite, so the list cases depend on nothing optional.
    const std::string good = ids(R"({"email":"e","createdAt":"2024-05-01T10:00:00Z"})");
    const Case cases[] = {
        {"[]", "ok"},
        {" [" + good + "," + good + "] ", "ok"},
        {"[" + good + "," + good + R"(,{"createdAt":"2024-05-01T10:00:00Z"}])", "missing field `email`"},
        {"{}", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {"[" + good + ",]", "trailing comma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_invites(c.input)), c.expected);
    }
    // "ok" in the table says nothing about how many elements were kept, so the count is checked
    // apart.
    EXPECT_EQ(decode_invites(" [" + good + "," + good + "] ")->size(), 2u);
    EXPECT_EQ(json::to_compact(*decode_invites("[]")), "[]");
}

TEST(People, WrittenWholeInFieldOrder) {
    // Upper-case and braced ids, a lower-case separator and an offset all
    // come back in the one written form.
    const Case cases[] = {
        {R"({"isAdmin":true,"avatarUrl":"","name":"N\u00e9e \"q\"","email":"a@x.test",)"
         R"("id":"{0190A000-0000-7000-8000-0000000000A1}"})",
         ids(R"({"id":"@A","email":"a@x.test","name":"Née \"q\"","avatarUrl":"","isAdmin":true})")},
    };
    for (const Case& c : cases) {
        // The result is kept in a variable because it is used twice. ASSERT_TRUE leaves the test
        // on a failure, before *user would be read.
        auto user = decode_user_info(c.input);
        ASSERT_TRUE(user.ok()) << user.error().text();
        EXPECT_EQ(json::to_compact(*user), c.expected);
    }
    // Keys arrive in reverse and leave in declared order. The time is moved to UTC, so 12:00 at
    // +02:00 becomes 10:00Z.
    auto workspace = decode_workspace(
        ids(R"({"createdAt":"2024-05-01t12:00:00+02:00","role":"auditor","name":"T","id":"@A"})"));
    ASSERT_TRUE(workspace.ok()) << workspace.error().text();
    EXPECT_EQ(json::to_compact(*workspace),
              ids(R"({"id":"@A","name":"T","role":"auditor","createdAt":"2024-05-01T10:00:00Z"})"));
    // The fraction keeps three digits, .120 and not .12, and the two absent optional members are
    // written as null instead of being left out.
    auto invite = decode_invite(R"({"email":"a@x.test","createdAt":"2024-05-01T10:00:00.120Z"})");
    ASSERT_TRUE(invite.ok()) << invite.error().text();
    EXPECT_EQ(json::to_compact(*invite),
              R"({"email":"a@x.test","invitedBy":null,"createdAt":"2024-05-01T10:00:00.120Z","acceptedAt":null})");
    // Read from the array form but written as an object: the short form is accepted on input only.
    auto member = decode_member(ids(R"(["@A","e","n","a","editor"])"));
    ASSERT_TRUE(member.ok()) << member.error().text();
    // Member here is the record type. The pair of the same name in outcome.h stays behind
    // testing::, since only ids, Case and outcome are brought in by using.
    EXPECT_EQ(json::to_compact(std::vector<Member>{*member, *member}),
              ids(R"([{"userId":"@A","email":"e","name":"n","avatarUrl":"a","role":"editor"},)"
                  R"({"userId":"@A","email":"e","name":"n","avatarUrl":"a","role":"editor"}])"));
}

// The nested user is read by the user's own rules, so its failure comes through unchanged: the id
// "x" gives the UUID message, ahead of any complaint about the user's other missing fields.
TEST(People, TokenAnswerNeedsAReadableUser) {
    const Case cases[] = {
        {R"({"accessToken":"at","refreshToken":"rt","extra":[1],"user":)" + kUser + "}", "ok"},
        {R"(["at","rt",)" + kUser + "]", "ok"},
        {R"({"accessToken":"at","accessToken":"at","refreshToken":"rt","user":)" + kUser + "}",
         "duplicate field `accessToken`"},
        {R"({"accessToken":"at","refreshToken":"rt"})", "missing field `user`"},
        {R"({"accessToken":"at","refreshToken":"rt","user":{"id":"x"}})",
         "UUID parsing failed: invalid character: found `x` at 1"},
        {R"(["at","rt"])", "invalid length 2, expected struct TokenResponse with 3 elements"},
        {"7", "invalid type: integer `7`, expected struct TokenResponse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_token_response(c.input)), c.expected);
    }
    // Reuses the first table entry, so that entry must stay a readable body whose tokens are "at"
    // and "rt" and whose user is kUser.
    auto token = decode_token_response(cases[0].input);
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token->access_token, "at");
    EXPECT_EQ(token->refresh_token, "rt");
    EXPECT_EQ(json::to_compact(token->user), kUser);
}

}  // namespace
}  // namespace quorvane::server::records
