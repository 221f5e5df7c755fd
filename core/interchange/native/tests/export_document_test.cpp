/*
 * Tests the native export by writing a small fixed project, reading documents back and renewing
 * their ids. The helpers build records with numbered ids, so an expected value can be named by its
 * number. The tests compare the exact text written, the round trip, the message for each kind of
 * bad document, and which ids change on renewal. The expected texts and positions are literal, so
 * a change in member order, layout or error wording shows up here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/interchange/native/export_document.h"
#include "core/interchange/native/id_renewal.h"
#include "core/json/record.h"

namespace quorvane::interchange::native {
namespace {

// Makes a valid version 7 UUID from a number, padded to the last twelve digits: id(12) ends in
// 000000000012. The text is 36 characters plus the terminator, so it fits the buffer. The decimal
// digits are read as hexadecimal ones, which still keeps different numbers apart.
text::Uuid id(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "0190a000-0000-7000-8000-%012d", n);
    return text::parse_uuid(text).value();
}

// Without a number the variable has no id, and the written document then leaves out its "id" key.
model::Variable variable(std::optional<int> n, std::string key, std::string value, bool secret) {
    model::Variable v;
    if (n) v.id = id(*n);
    v.key = std::move(key);
    v.value = std::move(value);
    v.secret = secret;
    return v;
}

model::RequestItem request(int n, std::vector<int> examples = {}) {
    model::RequestItem r;
    r.id = id(n);
    r.name = "r" + std::to_string(n);
    r.url = "https://a.test/" + std::to_string(n);
    r.auth.variant = model::Auth::Inherit{};
    for (int e : examples) {
        model::Example example;
        example.id = id(e);
        example.name = "e";
        example.request.method = "GET";
        example.status = 200;
        example.saved_at = text::parse_rfc3339("2025-01-02T03:04:05Z").value();
        r.examples.push_back(example);
    }
    return r;
}

// Uses ids 1 to 4: the project, a variable, a folder and the request inside it. The second
// variable is secret and has no id, covering both special cases in one record.
model::Project shop() {
    model::Project p;
    p.id = id(1);
    p.name = "Shop";
    p.variables = {variable(2, "host", "h", false), variable(std::nullopt, "token", "s3cret", true)};
    // The quotes check escaping. The token stays in the export, because emptying applies to secret
    // variables and not to auth.
    p.auth.variant = model::Auth::Bearer{"typed \"in\""};
    model::Folder folder;
    folder.id = id(3);
    folder.name = "f";
    folder.auth.variant = model::Auth::Inherit{};
    folder.items = {model::Item{request(4)}};
    p.items = {model::Item{folder}};
    return p;
}

// Uses ids 10 to 12. The dev environment holds a secret variable, and prod turns verify_tls off so
// that a value other than the default is written.
std::vector<model::Environment> environments() {
    model::Environment dev;
    dev.id = id(10);
    dev.name = "dev";
    dev.project_id = id(1);
    dev.variables = {variable(11, "k", "v", true)};
    model::Environment prod;
    prod.id = id(12);
    prod.name = "prod";
    prod.project_id = id(1);
    prod.verify_tls = false;
    return {dev, prod};
}

TEST(NativeExport, WritesThePrettyDocumentWithSecretsEmptied) {
    // In a raw string the quotes and backslashes stand as written, so \"in\" is the JSON escape
    // itself. The literal closes right after the last brace, as the document has no final line
    // break.
    const std::string expected = R"({
  "format": "quorvane.project.v1",
  "id": "0190a000-0000-7000-8000-000000000001",
  "name": "Shop",
  "description": "",
  "variables": [
    {
      "id": "0190a000-0000-7000-8000-000000000002",
      "key": "host",
      "value": "h",
      "enabled": true,
      "secret": false
    },
    {
      "key": "token",
      "value": "",
      "enabled": true,
      "secret": true
    }
  ],
  "auth": {
    "type": "bearer",
    "token": "typed \"in\""
  },
  "scripts": {
    "preRequest": "",
    "test": ""
  },
  "items": [
    {
      "type": "folder",
      "id": "0190a000-0000-7000-8000-000000000003",
      "name": "f",
      "description": "",
      "auth": {
        "type": "inherit"
      },
      "scripts": {
        "preRequest": "",
        "test": ""
      },
      "items": [
        {
          "type": "request",
          "id": "0190a000-0000-7000-8000-000000000004",
          "name": "r4",
          "description": "",
          "method": "GET",
          "url": "https://a.test/4",
          "headers": [],
          "body": {
            "mode": "none"
          },
          "auth": {
            "type": "inherit"
          },
          "scripts": {
            "preRequest": "",
            "test": ""
          },
          "examples": [],
          "tlsVerification": "inherit",
          "verifyTls": true
        }
      ]
    }
  ],
  "environments": [
    {
      "id": "0190a000-0000-7000-8000-000000000010",
      "name": "dev",
      "projectId": "0190a000-0000-7000-8000-000000000001",
      "variables": [
        {
          "id": "0190a000-0000-7000-8000-000000000011",
          "key": "k",
          "value": "",
          "enabled": true,
          "secret": true
        }
      ],
      "verifyTls": true
    },
    {
      "id": "0190a000-0000-7000-8000-000000000012",
      "name": "prod",
      "projectId": "0190a000-0000-7000-8000-000000000001",
      "variables": [],
      "verifyTls": false
    }
  ]
})";
    EXPECT_EQ(write_native_export(shop(), environments()), expected);

    model::Project empty;
    empty.id = id(1);
    empty.name = "E";
    // Empty lists are still written, as [] on the key's own line, and "environments" comes last.
    const std::string text = write_native_export(empty, {});
    EXPECT_NE(text.find("\n  \"items\": [],\n  \"environments\": []\n}"), std::string::npos) << text;
}

TEST(NativeExport, AWrittenDocumentReadsBack) {
    auto envs = environments();
    envs[1].project_id = std::nullopt;  // whatever an environment named, it joins the document's project
    const std::string text = write_native_export(shop(), envs);
    auto read = read_native_export(text);
    ASSERT_TRUE(read.ok()) << read.error().message();
    // The secrets never reached the text, so the expected records must lose them too before the
    // comparison.
    model::Project expected = shop();
    expected.variables[1].value.clear();
    EXPECT_EQ(read->project, expected);
    auto expected_envs = environments();
    expected_envs[0].variables[0].value.clear();
    // The second environment was written without a project, yet it must equal the one that names
    // project 1.
    EXPECT_EQ(read->environments, expected_envs);
}

TEST(NativeExport, FormatShapeAndRecordFailures) {
    // These two fragments are members without braces, so the cases can place them in either order.
    // The tag ends in a comma and needs another member after it.
    const std::string project = R"("id":"0190a000-0000-7000-8000-000000000001","name":"P")";
    const std::string tag = R"("format":"quorvane.project.v1",)";
    struct Case {
        std::string text;
        std::string expected;  // "ok" or the import error's message
    };
    // The cases follow the order of the checks: syntax, then shape and tag, then records. The
    // columns count from 1. In {"format":"x",} the comma is character 14 and the error is reported
    // at the brace, 15. In the trailing characters case the first object takes 1 + 31 + 54 + 1 =
    // 87 characters, a space is 88, and the second object starts at 89. Changing the tag or
    // project fragment moves that number.
    const std::vector<Case> cases = {
        {"{" + tag + project + "}", "ok"},
        {R"({"format":"quorvane.collection.v1",)" + project + "}", "ok"},
        {"{" + project + R"(,"format":"quorvane.project.v1","environments":[]})", "ok"},
        {R"({"format":"","id":1})", "not a Quorvane project export (format ``)"},
        {R"({"format":"Quorvane.project.v1"})",
         "not a Quorvane project export (format `Quorvane.project.v1`)"},
        {R"({"format":1})", "not a Quorvane project export (format `missing`)"},
        {"{" + project + "}", "not a Quorvane project export (format `missing`)"},
        {"[\"quorvane.project.v1\"]", "not a Quorvane project export (format `missing`)"},
        {"\"quorvane.project.v1\"", "not a Quorvane project export (format `missing`)"},
        // Reading the JSON comes before everything else.
        {R"({"format":"x",})", "the file is not valid JSON: trailing comma at line 1 column 15"},
        {"{" + tag + project + "} {}", "the file is not valid JSON: trailing characters at line 1 column 89"},
        {"", "the file is not valid JSON: EOF while parsing a value at line 1 column 0"},
        // Records read from the parsed value have no position.
        {"{" + tag + project + R"(,"environments":null})",
         "the file is not valid JSON: invalid type: null, expected a sequence"},
        {"{" + tag + project + R"(,"environments":{}})",
         "the file is not valid JSON: invalid type: map, expected a sequence"},
        {"{" + tag + project + R"(,"environments":[{"name":"e"}]})",
         "the file is not valid JSON: missing field `id`"},
        {"{" + tag + R"("name":"P"})", "the file is not valid JSON: missing field `id`"},
        {"{" + tag + R"("id":"nope","name":"P"})",
         "the file is not valid JSON: UUID parsing failed: invalid character: found `n` at 1"},
        {"{" + tag + project + R"(,"items":[{"type":"bundle"}]})",
         "the file is not valid JSON: unknown variant `bundle`, expected `folder` or `request`"},
    };
    for (const Case& c : cases) {
        // Adds the document to any failure in this pass, since the loop reports the same source
        // line for all the cases.
        SCOPED_TRACE(c.text);
        auto r = read_native_export(c.text);
        EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.expected);
    }
    // The three environments name another project, null and nothing at all; all must end up with
    // project 1.
    auto other =
        read_native_export("{" + tag + project +
                           R"(,"environments":[{"id":"0190a000-0000-7000-8000-000000000010","name":"a",)"
                           R"("projectId":"0190a000-0000-7000-8000-000000000099"},)"
                           R"({"id":"0190a000-0000-7000-8000-000000000011","name":"b","projectId":null},)"
                           R"({"id":"0190a000-0000-7000-8000-000000000012","name":"c"}]})");
    ASSERT_TRUE(other.ok());
    // Without this check an empty list would pass, as the loop below would run zero times.
    ASSERT_EQ(other->environments.size(), 3u);
    for (const auto& e : other->environments)
        EXPECT_EQ(e.project_id, id(1)) << e.name;
}

// Builds two folders, each with one request that has two examples, so renewal has to reach
// siblings as well as nested lists.
TEST(NativeExport, RenewalGivesEveryIdButVariablesANewOne) {
    ProjectExport doc{shop(), {environments()[0]}};
    model::Folder second;
    second.id = id(5);
    second.name = "g";
    second.items = {model::Item{request(6, {7, 8})}};
    // This reference points into the items vector. The push_back below may reallocate it, so the
    // request is replaced first and the reference is not used afterwards.
    auto& first = std::get<model::Folder>(doc.project.items[0].variant);
    std::get<model::RequestItem>(first.items[0].variant) = request(4, {20, 21});
    doc.project.items.push_back(model::Item{second});
    // A full copy, taken before renewal changes the document in place.
    const ProjectExport before = doc;

    renew_project_ids(doc);

    const auto& f1 = std::get<model::Folder>(doc.project.items[0].variant);
    const auto& f2 = std::get<model::Folder>(doc.project.items[1].variant);
    const auto& r1 = std::get<model::RequestItem>(f1.items[0].variant);
    const auto& r2 = std::get<model::RequestItem>(f2.items[0].variant);
    // Ten ids: one project, two folders, two requests, four examples and one environment.
    const std::vector<text::Uuid> renewed = {doc.project.id,
                                             f1.id,
                                             r1.id,
                                             r1.examples[0].id,
                                             r1.examples[1].id,
                                             f2.id,
                                             r2.id,
                                             r2.examples[0].id,
                                             r2.examples[1].id,
                                             doc.environments[0].id};
    std::set<text::Uuid> distinct(renewed.begin(), renewed.end());
    // The set drops duplicates, so a size of ten means that no two records share an id.
    EXPECT_EQ(distinct.size(), 10u);
    // The ten old ids of the same records. Numbers 2 and 11 are left out because they belong to
    // variables, which keep theirs.
    for (int n : {1, 3, 4, 5, 6, 7, 8, 10, 20, 21})
        EXPECT_FALSE(distinct.contains(id(n))) << n;
    EXPECT_EQ(doc.environments[0].project_id, doc.project.id);
    EXPECT_EQ(doc.project.variables, before.project.variables);
    EXPECT_EQ(doc.environments[0].variables, before.environments[0].variables);
    // The names show that the records kept their contents and places, and were not swapped for new
    // ones.
    EXPECT_EQ(r1.name, "r4");
    EXPECT_EQ(r2.examples[1].name, "e");
}

}  // namespace
}  // namespace quorvane::interchange::native
