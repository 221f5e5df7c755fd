// The settings file "server.json": the address check, a reader that never
// fails, and a writer that replaces the file whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/server/session/build_settings.h"
#include "core/server/session/settings_file.h"
#include "core/server/testing/support.h"

namespace quorvane::server::testing {
namespace {

using session::load_server_settings;
using session::parse_base_url;
using session::save_server_settings;
using session::ServerSettings;

// The same user as ada(), field for field, so a case that embeds this text must read back equal to
// it.
const std::string kAda =
    R"({"id":"0190a000-0000-7000-8000-000000000001","email":"ada@example.test","name":"Ada",)"
    R"("avatarUrl":"","isAdmin":true})";

records::UserInfo ada() {
    return records::UserInfo{text::parse_uuid("0190a000-0000-7000-8000-000000000001").value(),
                             "ada@example.test", "Ada", "", true};
}

TEST(ParseBaseUrl, KeepsWhatWasTypedWithoutBlanksAndTrailingSlashes) {
    // The blanks removed include the no-break space U+00A0 and the ideographic space U+3000, not
    // only ASCII ones. A user name and password, a port and a path are kept. A question mark or
    // hash is refused even with nothing after it, and so is an address with a scheme but no host.
    const struct {
        std::string input;
        std::optional<std::string> expected;  // none: refused
    } cases[] = {
        {"  HTTPS://Example.test/base//  ", "HTTPS://Example.test/base"},
        {"\t\n\u00a0http://h:8080/\u3000", "http://h:8080"},
        {"http://user:pw@h.test/a/b", "http://user:pw@h.test/a/b"},
        {"https://h.test", "https://h.test"},
        {"http://127.0.0.1:4000", "http://127.0.0.1:4000"},
        {"ftp://h.test", std::nullopt},
        {"http://", std::nullopt},
        {"http:///", std::nullopt},
        {"http://h?", std::nullopt},
        {"http://h?q=1", std::nullopt},
        {"http://h#top", std::nullopt},
        {"http://h/#", std::nullopt},
        {"file:///etc", std::nullopt},
        {"mailto:ada@example.test", std::nullopt},
        {"h.test/base", std::nullopt},
        {"not a url", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto parsed = parse_base_url(c.input);
        // A refusal becomes nullopt, so accepted and refused inputs share one comparison.
        EXPECT_EQ(parsed.ok() ? std::optional<std::string>(*parsed) : std::nullopt, c.expected);
    }
}

TEST(LoadServerSettings, FallsBackToTheDefaultsOnAnythingMalformed) {
    // Taken from the build settings, so the cases hold whatever address is configured there.
    const std::string fallback(session::default_server_url());
    const std::string bom = "\xEF\xBB\xBF";
    // Fallback is whole: one field of the wrong type, a duplicate key, an incomplete user,
    // trailing text or a byte order mark loses the good fields too. A null address gives the
    // default and keeps the user. An unknown key is passed over. A stored address is not checked,
    // so an empty one or an ftp one comes back as it is. An array is read by position, address
    // then user, with the user optional and a third element refused.
    const struct {
        std::optional<std::string> file;  // none: no file
        std::string base_url;
        bool user;
    } cases[] = {
        {std::nullopt, fallback, false},
        {"", fallback, false},
        {"{}", fallback, false},
        {"[]", fallback, false},
        {R"({"baseUrl":null})", fallback, false},
        {R"({"baseUrl":null,"lastUser":)" + kAda + "}", fallback, true},
        {R"({"baseUrl":"https://a.test","lastUser":{"id":"0190a000-0000-7000-8000-000000000001"}})", fallback,
         false},
        {R"({"baseUrl":""})", "", false},
        {R"({"baseUrl":"ftp://kept as stored"})", "ftp://kept as stored", false},
        {R"({"baseUrl":"https://a.test","baseUrl":"https://b.test"})", fallback, false},
        {R"({"theme":"dark","baseUrl":"https://a.test"})", "https://a.test", false},
        {" \r\n\t{\"baseUrl\":\"https://a.test\"}\n ", "https://a.test", false},
        {R"({"baseUrl":"https://a.test"}{})", fallback, false},
        {R"({"baseUrl":"https://a.test"} x)", fallback, false},
        {bom + R"({"baseUrl":"https://a.test"})", fallback, false},
        {R"(["https://a.test",)" + kAda + "]", "https://a.test", true},
        {R"(["https://a.test"])", "https://a.test", false},
        {R"(["https://a.test",null,1])", fallback, false},
        {R"({"baseUrl":1})", fallback, false},
        {R"({"baseUrl":"https://a.test","lastUser":7})", fallback, false},
        {R"("https://a.test")", fallback, false},
        {"null", fallback, false},
        {"true", fallback, false},
        {"{", fallback, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        TempDir dir;
        const auto path = dir.path() / "server.json";
        // No file at all and an empty file are separate cases, so nothing is written for nullopt.
        if (c.file) write_file(path, *c.file);
        const ServerSettings read = load_server_settings(path);
        EXPECT_EQ(read.base_url, c.base_url);
        EXPECT_EQ(read.last_user, c.user ? std::optional(ada()) : std::nullopt);
    }
}

TEST(SaveServerSettings, WritesTheExactTextAndReadsItBack) {
    TempDir dir;
    // The directory nested does not exist yet; saving has to create it.
    const auto path = dir.path() / "nested" / "server.json";
    ASSERT_TRUE(save_server_settings(path, {"HTTPS://Example.test/base", std::nullopt}).ok());
    EXPECT_EQ(read_file(path), "{\n  \"baseUrl\": \"HTTPS://Example.test/base\",\n  \"lastUser\": null\n}");

    records::UserInfo user = ada();
    // Only the quote, the backslash and the control character are escaped in the text expected
    // below. The slash, the accented letter and the line separator U+2028 are written as they are.
    user.name = "Ada \"Countess\" \\ Lovelace/\u00e9\u2028\x01";
    const ServerSettings settings{"https://h.test", user};
    ASSERT_TRUE(save_server_settings(path, settings).ok());
    EXPECT_EQ(read_file(path),
              "{\n"
              "  \"baseUrl\": \"https://h.test\",\n"
              "  \"lastUser\": {\n"
              "    \"id\": \"0190a000-0000-7000-8000-000000000001\",\n"
              "    \"email\": \"ada@example.test\",\n"
              "    \"name\": \"Ada \\\"Countess\\\" \\\\ Lovelace/\u00e9\u2028\\u0001\",\n"
              "    \"avatarUrl\": \"\",\n"
              "    \"isAdmin\": true\n"
              "  }\n"
              "}");
    EXPECT_EQ(load_server_settings(path), settings);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    // Counts the entries of the directory: server.json alone, with nothing left over under another
    // name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

    // An absent base URL is written as null and reads back as the default.
    ASSERT_TRUE(save_server_settings(path, {std::nullopt, std::nullopt}).ok());
    EXPECT_EQ(read_file(path), "{\n  \"baseUrl\": null,\n  \"lastUser\": null\n}");
    EXPECT_EQ(load_server_settings(path).base_url, std::string(session::default_server_url()));
}

// Root writes into read-only directories, so the temporary file is also
// kept from being made another way: a directory stands where it would go.
TEST(SaveServerSettings, AFailedSaveLeavesTheOldFile) {
    TempDir dir;
    const auto path = dir.path() / "server.json";
    ASSERT_TRUE(save_server_settings(path, {"https://old.test", std::nullopt}).ok());
    const auto old_text = read_file(path);
    std::filesystem::create_directory(path.string() + ".tmp");
    auto saved = save_server_settings(path, {"https://new.test", std::nullopt});
    ASSERT_FALSE(saved.ok());
    // This is the system's text alone; the opening "Could not save settings" is added by the
    // session's error.
    EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
    EXPECT_EQ(read_file(path), old_text);

    // Where the system enforces it, a read-only directory does the same.
    if (::geteuid() != 0) {
        // The blocking directory goes first, so that only the missing write permission can stop
        // the save. It has to go before the permissions change, since removing it needs write
        // access to its parent.
        std::filesystem::remove(path.string() + ".tmp");
        std::filesystem::permissions(dir.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(save_server_settings(path, {"https://new.test", std::nullopt}).ok());
        // Given back so that the directory can be written to and emptied again afterwards.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(read_file(path), old_text);
    }

    // A parent that is a file cannot be created.
    auto beneath_a_file = save_server_settings(path / "server.json", {"https://new.test", std::nullopt});
    ASSERT_FALSE(beneath_a_file.ok());
    EXPECT_NE(beneath_a_file.error().find("(os error "), std::string::npos) << beneath_a_file.error();
}

}  // namespace
}  // namespace quorvane::server::testing
