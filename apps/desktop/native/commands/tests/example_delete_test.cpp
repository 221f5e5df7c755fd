/*
 * Saves run results as examples with their secrets masked, deletes local and shared documents, and
 * opens external links. Each fixture first stores its documents through the commands themselves,
 * and the tests then read them back with get_project, list_environments or get_local_values. Where
 * an example save is refused, the project is read before and after and must be equal. Sharing is
 * the exception to this path: it is written straight into the database, so no server is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/desktop/native/commands/database_lock.h"
#include "command_fixture.h"
#include "core/text/base64.h"

namespace quorvane::commands {
namespace {

using testing::CommandTest;
using Error = std::pair<std::string, std::string>;

using testing::kP1;
using testing::kE1;
// The folder's id also serves as a request id that exists in the project but doesn't name a
// request.
constexpr const char* kF1 = "0190a000-0000-7000-8000-0000000000f1";
constexpr const char* kR1 = "0190a000-0000-7000-8000-0000000000c1";

using testing::M;

// Gives one member without braces, such as "id":"0190...", so callers can join several and add the
// braces themselves. Nothing is escaped, so it suits plain ids only.
std::string id_arg(const char* key, const char* id) {
    return std::string("\"") + key + "\":\"" + id + "\"";
}

// Stores a project whose only request lies inside a folder, so saving an example has to find the
// request below the top level. The request's example is then read at items[0], items[0],
// examples[0].
class ExampleTest : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        ok("save_project", std::string(R"({"project":{"id":")") + kP1 + R"(","name":"p","items":[)" +
                               R"({"type":"folder","id":")" + kF1 + R"(","name":"f","items":[)" +
                               R"({"type":"request","id":")" + kR1 +
                               R"(","name":"login","url":"{{base}}/login"}]}]}})");
    }
    // The name is a single space. It counts as no name, and the example is named after the
    // response, as in "200 OK".
    std::string save(const char* request_id, const std::string& run) {
        return "{" + id_arg("projectId", kP1) + "," + id_arg("requestId", request_id) +
               R"(,"name":" ","run":)" + run + "}";
    }
    // The response is spliced in as raw JSON, so a caller can pass an object or the word null. The
    // run names kR1 even when save is given another request id.
    std::string run_with_response(const std::string& response) {
        return std::string(R"({"requestId":")") + kR1 +
               R"(","requestName":"login","prepared":{"method":"GET","url":"http://h/","headers":[],"body":{"mode":"none"}},"response":)" +
               response +
               R"(,"error":null,"tests":[],"console":[],"preScriptError":null,"testScriptError":null})";
    }
};

TEST_F(ExampleTest, SavesAMaskedExampleAndReportsTheMaskedPaths) {
    // The keys are deliberately out of order: the saved body has name before user, which shows
    // that a masked JSON body is written anew and not patched in place.
    const std::string body = R"({"user":{"token":"t"},"name":"n"})";
    // The Authorization value has extra spaces around its scheme. Masking keeps the scheme and one
    // space, while the cookie is masked whole. Only the body's path appears in maskedPaths, not
    // the headers.
    const std::string response =
        R"({"status":200,"statusText":"OK","headers":[["Authorization","  Bearer   abc "],["Set-Cookie","sid=1"]],"body":")" +
        text::base64_encode(body) + R"(","timeMs":1,"sizeBytes":2})";
    const auto saved = ok("save_example", save(kR1, run_with_response(response)));
    EXPECT_EQ(saved["maskedPaths"], json::Value::array({"user.token"}));
    const auto& example = saved["example"];
    EXPECT_EQ(example["name"], "200 OK");
    EXPECT_EQ(example["headers"][0]["value"], "Bearer " + M);
    EXPECT_EQ(example["headers"][1]["value"], M);
    EXPECT_EQ(example["body"], R"({"name":"n","user":{"token":")" + M + R"("}})");
    EXPECT_EQ(example["request"]["url"], "{{base}}/login");

    // The example returned to the page must equal the one stored, so the masking applies to what
    // is kept and not just to the answer.
    const auto stored = ok("get_project", "{" + id_arg("id", kP1) + "}");
    EXPECT_EQ(stored["items"][0]["items"][0]["examples"][0], example);
}

// Answers that put a mark or a guard before their JSON: the token is
// masked in the example, and so in the exported document.
TEST_F(ExampleTest, ATokenBehindAJsonPrefixIsMaskedAndNeverExported) {
    const std::string token = "tok-e1b2c3";
    // The prefixes are a byte order mark, a )]}' line and a while(1); statement. The last comes as
    // text/javascript, so masking can't depend on a JSON content type.
    const struct {
        std::string body;
        std::string type;
    } cases[] = {
        {"\ufeff{\"access_token\":\"" + token + "\"}", "application/json; charset=utf-8"},
        {")]}'\n{\"access_token\":\"" + token + "\"}", "application/json"},
        {"while(1);{\"access_token\":\"" + token + "\"}", "text/javascript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string response = R"({"status":200,"statusText":"OK","headers":[["Content-Type",")" +
                                     c.type + R"("]],"body":")" + text::base64_encode(c.body) +
                                     R"(","timeMs":1,"sizeBytes":2})";
        const auto saved = ok("save_example", save(kR1, run_with_response(response)));
        EXPECT_EQ(saved["maskedPaths"], json::Value::array({"access_token"}));
        // The text before the first brace must survive unchanged. For the third case that is
        // while(1); followed by the masked object.
        const std::string kept = c.body.substr(0, c.body.find('{'));
        EXPECT_EQ(saved["example"]["body"], kept + R"({"access_token":")" + M + R"("})");
    }
    // By now the project holds an example from each case, so one export checks them together.
    const auto exported = ok("export_native", "{" + id_arg("id", kP1) + "}");
    ASSERT_TRUE(exported.is_string());
    EXPECT_EQ(exported.get<std::string>().find(token), std::string::npos);
}

TEST_F(ExampleTest, RefusalsLeaveTheProjectUnchanged) {
    const auto before = ok("get_project", "{" + id_arg("id", kP1) + "}");
    EXPECT_EQ(error("save_example", save(kR1, run_with_response("null"))),
              (Error{"noResponse", "the run has no response to save"}));
    // The response is null here too, yet the answer is notFound: the request is looked up before
    // the response is checked.
    EXPECT_EQ(error("save_example", save(kF1, run_with_response("null"))),
              (Error{"notFound", std::string("request ") + kF1 + " not found"}));
    EXPECT_EQ(ok("get_project", "{" + id_arg("id", kP1) + "}"), before);
}

// The prepared body's bytes come back as Base64 text that the interface may
// have altered: only the canonical text reads, and nothing is stored otherwise.
TEST_F(ExampleTest, APreparedBodyWhoseBytesDoNotDecodeRefusesTheArgument) {
    const std::string response = R"({"status":200,"statusText":"OK","headers":[],"body":"","timeMs":1,"sizeBytes":0})";
    // Swaps the run's empty prepared body for one of mode bytes. The search text must match
    // run_with_response exactly; otherwise find gives npos and replace throws.
    auto with_body = [&](const std::string& value) {
        std::string run = run_with_response(response);
        const std::string none = R"("body":{"mode":"none"})";
        return run.replace(run.find(none), none.size(), R"("body":{"mode":"bytes","value":)" + value + "}");
    };
    const auto before = ok("get_project", "{" + id_arg("id", kP1) + "}");
    struct Case {
        std::string value;
        std::string reason;
    };
    // QUI lacks its padding. In QR== the R stands for 17, binary 010001, whose last four bits
    // belong to no byte and must be zero; QQ== is the canonical form. SGVsbG8= is eight
    // characters, so the newline after it is symbol 10 at offset 8. QUJDR leaves one character
    // over, and its six bits can't make a byte.
    const Case cases[] = {
        {R"({"content":"QUI"})", "Invalid padding"},
        {R"({"content":"QR==","contentType":"text/plain"})",
         "Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001."},
        {R"({"content":"SGVsbG8=\n"})", "Invalid symbol 10, offset 8."},
        {R"({"content":"QUJDR"})", "Invalid input length: 5"},
        // Keys come in byte order, so the content's fault is named first.
        {R"({"contentType":5,"content":"Q"})", "Invalid input length: 1"},
        {R"({"contentType":5})", "invalid type: integer `5`, expected a string"},
        {R"({"Content":"QQ==","contentType":"text/plain"})", "missing field `content`"},
        {R"({"content":null})", "invalid type: null, expected a string"},
        {R"(["QQ=="])", "invalid type: sequence, expected struct variant PreparedBody::Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto answer = call("save_example", save(kR1, with_body(c.value)));
        ASSERT_FALSE(answer.ok);
        EXPECT_EQ(answer.value(), "invalid args `run` for command `save_example`: " + c.reason);
    }
    EXPECT_EQ(ok("get_project", "{" + id_arg("id", kP1) + "}"), before);
    // The same route with canonical text succeeds, so the refusals above come from the body value
    // and not from the rest of the run.
    const auto saved = ok("save_example", save(kR1, with_body(R"({"content":"SGVsbG8=","contentType":""})")));
    EXPECT_EQ(saved["example"]["request"]["url"], "{{base}}/login");
}

// Starts with a project, one environment in it and a local value for each, so a test can see which
// of them a deletion takes along.
class DeleteTest : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The project is saved first because save_environment refuses a project that isn't stored.
        ok("save_project", std::string(R"({"project":{"id":")") + kP1 + R"(","name":"p"}})");
        ok("save_environment",
           std::string(R"({"environment":{"id":")") + kE1 + R"(","name":"e","projectId":")" + kP1 + "\"}}");
        ok("save_local_values",
           "{\"scope\":\"environment\"," + id_arg("ownerId", kE1) + R"(,"values":{"a":"1"}})");
        ok("save_local_values",
           "{\"scope\":\"project\"," + id_arg("ownerId", kP1) + R"(,"values":{"b":"2"}})");
    }
    // Marks a row as belonging to a workspace. The table name is joined into the statement and the
    // id is bound as ?1. The guard is released on return, before the next command needs the
    // database. A failed ASSERT leaves only this helper, not the calling test.
    void share(const char* table, const char* id) {
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        ASSERT_TRUE(guard->db()
                        .execute(std::string("UPDATE ") + table +
                                     " SET workspace_id = '0190bbbb-0000-7000-8000-000000000001' WHERE id = ?1",
                                 std::string(id))
                        .ok());
    }
};

TEST_F(DeleteTest, ALocalProjectGoesWithItsEnvironmentsAndLocalValues) {
    EXPECT_TRUE(ok("delete_project", "{" + id_arg("id", kP1) + "}").is_null());
    EXPECT_EQ(error("get_project", "{" + id_arg("id", kP1) + "}").first, "notFound");
    // Listing by a deleted project's id gives an empty array, not notFound, so the environment's
    // removal shows here.
    EXPECT_EQ(ok("list_environments", "{" + id_arg("projectId", kP1) + "}"), json::Value::array());
    EXPECT_EQ(ok("get_local_values", "{\"scope\":\"environment\"," + id_arg("ownerId", kE1) + "}"),
              json::Value::object());
    EXPECT_EQ(ok("get_local_values", "{\"scope\":\"project\"," + id_arg("ownerId", kP1) + "}"),
              json::Value::object());
    EXPECT_TRUE(ok("delete_project", "{" + id_arg("id", kP1) + "}").is_null()) << "no row: nothing to delete";
}

TEST_F(DeleteTest, ALocalEnvironmentGoesWithItsLocalValues) {
    EXPECT_TRUE(ok("delete_environment", "{" + id_arg("id", kE1) + "}").is_null());
    EXPECT_EQ(ok("list_environments", "{" + id_arg("projectId", kP1) + "}"), json::Value::array());
    EXPECT_EQ(ok("get_local_values", "{\"scope\":\"environment\"," + id_arg("ownerId", kE1) + "}"),
              json::Value::object());
    // The project's own value stays, since only values owned by the environment go with it.
    EXPECT_EQ(ok("get_local_values", "{\"scope\":\"project\"," + id_arg("ownerId", kP1) + "}").size(), 1u);
}

TEST_F(DeleteTest, SharedDocumentsStayWithoutAServer) {
    // The environment is shared before the project, so its refusal is checked while the project is
    // still local.
    share("environments", kE1);
    EXPECT_EQ(error("delete_environment", "{" + id_arg("id", kE1) + "}"),
              (Error{"offline", "Connect to the server to delete a shared environment."}));
    EXPECT_EQ(ok("list_environments", "{" + id_arg("projectId", kP1) + "}").size(), 1u);
    share("projects", kP1);
    EXPECT_EQ(error("delete_project", "{" + id_arg("id", kP1) + "}"),
              (Error{"offline", "Connect to the server to delete a shared project."}));
    EXPECT_TRUE(call("get_project", "{" + id_arg("id", kP1) + "}").ok);
}

TEST_F(CommandTest, OpenExternalTakesOnlyWebAndMailLinks) {
    struct Case {
        const char* url;
        const char* opened;  // null: refused as invalidUrl
    };
    // Accepted links reach the host in normal form: scheme and host in lower case, a slash for an
    // empty path, and a space as %20. A text without a scheme is refused, not completed.
    const Case cases[] = {
        {"HTTPS://EXAMPLE.com", "https://example.com/"},
        {"http://example.com/a b?q=1", "http://example.com/a%20b?q=1"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"ftp://example.com/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"tel:+123", nullptr},
        {"example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Dumping the URL as a JSON value adds the quotes and any escapes it needs.
        const std::string args = std::string(R"({"url":)") + json::Value(c.url).dump() + "}";
        if (c.opened) {
            EXPECT_TRUE(ok("open_external", args).is_null());
            ASSERT_FALSE(host_->opened().empty());
            EXPECT_EQ(host_->opened().back(), c.opened);
        } else {
            EXPECT_EQ(error("open_external", args),
                      (Error{"invalidUrl", "Only http, https and mailto links can be opened."}));
        }
    }
    // Three links were accepted, so a count of three shows that no refused one reached the host.
    EXPECT_EQ(host_->opened().size(), 3u);
    // A valid link that the host fails to open gets openFailed, which keeps it apart from a link
    // refused for its scheme.
    host_->refuse_links = true;
    EXPECT_EQ(error("open_external", R"({"url":"https://example.com"})"),
              (Error{"openFailed", "Could not open the link."}));
}

}  // namespace
}  // namespace quorvane::commands
