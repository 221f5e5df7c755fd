// Export and both imports end to end: the real store in a temporary
// directory, the commands over JSON lines.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "host_process.h"

namespace quorvane::core_host {
namespace {

using nlohmann::json;
using testing::HostProcess;

// kExport below spells out these ids except kQ and kE3, so a change to one of the others must be
// made there too.
constexpr const char* kImportProject = "0190b000-0000-7000-8000-0000000000a1";
constexpr const char* kQ = "0190b000-0000-7000-8000-0000000000a2";
constexpr const char* kF = "0190b000-0000-7000-8000-0000000000f1";
constexpr const char* kR = "0190b000-0000-7000-8000-0000000000c1";
constexpr const char* kX = "0190b000-0000-7000-8000-0000000000d1";
constexpr const char* kE1 = "0190b000-0000-7000-8000-0000000000e1";
constexpr const char* kE2 = "0190b000-0000-7000-8000-0000000000e2";
constexpr const char* kE3 = "0190b000-0000-7000-8000-0000000000e3";
constexpr const char* kV = "0190b000-0000-7000-8000-0000000000b1";

// One store in its own directory, with a host over it.
class Store {
  public:
    Store() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("quorvane-interchange-" + std::to_string(rd()));
        host_ = std::make_unique<HostProcess>(dir_.string());
    }
    // finish() closes the host's input, so each test also checks that the host exits with 0 when
    // its input ends. The host is gone before its directory is removed, and the error code keeps a
    // failed removal from throwing out of the destructor.
    ~Store() {
        EXPECT_EQ(host_->finish(), 0);
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    json ok(const std::string& cmd, const json& args = json::object()) { return host_->ok(cmd, args); }
    json err(const std::string& cmd, const json& args = json::object()) { return host_->err(cmd, args); }
    // SQL straight on the database file, beside the host's own connection.
    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "quorvane.db").c_str(), &db), SQLITE_OK);
        // The host has the same database open and may hold a lock; this waits up to five seconds
        // for it instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // On success the message is still null, which sqlite3_free accepts.
        sqlite3_free(message);
        sqlite3_close(db);
    }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<HostProcess> host_;
};

json variable(const char* id, const std::string& key, const std::string& value, bool secret) {
    json v{{"key", key}, {"value", value}, {"enabled", true}, {"secret", secret}};
    // Without an id the member is left out altogether, not set to null; the variable "key" in
    // kExport shows that it then stays without one.
    if (id) v["id"] = id;
    return v;
}

json environment(const char* id, const std::string& name, const json& project, json variables = json::array(),
                 bool verify = true) {
    // The project is taken as JSON so that a test can pass null as well as an id. Every member is
    // written out, which lets a test compare a listed environment directly with the value built
    // here.
    return {
        {"id", id}, {"name", name}, {"projectId", project}, {"variables", variables}, {"verifyTls", verify}};
}

// A small project with one of each thing the tests follow: a folder holding a request, a saved
// example in the request, a plain variable with an id and a secret one without. Members such as
// scripts, headers and descriptions are left out on purpose of size; kExport shows them filled in
// with defaults.
json project(const char* id) {
    json example{
        {"id", kX},      {"name", "saved"}, {"request", {{"method", "GET"}, {"url", "https://a.test/1"}}},
        {"status", 200}, {"body", "{}"},    {"savedAt", "2025-03-01T10:00:00Z"}};
    json request{{"type", "request"},
                 {"id", kR},
                 {"name", "get"},
                 {"url", "https://a.test/1"},
                 {"auth", {{"type", "bearer"}, {"token", "typed-token"}}},
                 {"examples", json::array({example})}};
    json folder{{"type", "folder"}, {"id", kF}, {"name", "f"}, {"items", json::array({request})}};
    return {
        {"id", id},
        {"name", "Shop"},
        {"variables", json::array({variable(kV, "host", "h", false), variable(nullptr, "key", "k3y", true)})},
        {"items", json::array({folder})}};
}

// Every id of an answered project, in document order.
void collect_ids(const json& items, std::vector<std::string>& out) {
    // A folder is followed by its contents, and a request by its examples. For the project above
    // this gives kF, kR, kX. Items without an "examples" member fall back to an empty array.
    for (const json& item : items) {
        out.push_back(item["id"]);
        if (item["type"] == "folder") collect_ids(item["items"], out);
        for (const json& example : item.value("examples", json::array()))
            out.push_back(example["id"]);
    }
}

// The export is compared as text, so key order, the two-space indent and the missing newline at
// the end all count. Secret variables keep their key but lose their value: "k3y" and "pw" both
// become "". The bearer token typed into the request's auth is not a secret variable and stays.
// The environment "dev" stands before "Prod" although the test saves "Prod" first.
const std::string kExport = R"({
  "format": "quorvane.project.v1",
  "id": "0190b000-0000-7000-8000-0000000000a1",
  "name": "Shop",
  "description": "",
  "variables": [
    {
      "id": "0190b000-0000-7000-8000-0000000000b1",
      "key": "host",
      "value": "h",
      "enabled": true,
      "secret": false
    },
    {
      "key": "key",
      "value": "",
      "enabled": true,
      "secret": true
    }
  ],
  "auth": {
    "type": "inherit"
  },
  "scripts": {
    "preRequest": "",
    "test": ""
  },
  "items": [
    {
      "type": "folder",
      "id": "0190b000-0000-7000-8000-0000000000f1",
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
          "id": "0190b000-0000-7000-8000-0000000000c1",
          "name": "get",
          "description": "",
          "method": "GET",
          "url": "https://a.test/1",
          "headers": [],
          "body": {
            "mode": "none"
          },
          "auth": {
            "type": "bearer",
            "token": "typed-token"
          },
          "scripts": {
            "preRequest": "",
            "test": ""
          },
          "examples": [
            {
              "id": "0190b000-0000-7000-8000-0000000000d1",
              "name": "saved",
              "request": {
                "method": "GET",
                "url": "https://a.test/1",
                "headers": [],
                "body": {
                  "mode": "none"
                }
              },
              "status": 200,
              "headers": [],
              "body": "{}",
              "savedAt": "2025-03-01T10:00:00Z"
            }
          ],
          "tlsVerification": "inherit",
          "verifyTls": true
        }
      ]
    }
  ],
  "environments": [
    {
      "id": "0190b000-0000-7000-8000-0000000000e1",
      "name": "dev",
      "projectId": "0190b000-0000-7000-8000-0000000000a1",
      "variables": [
        {
          "key": "password",
          "value": "",
          "enabled": true,
          "secret": true
        },
        {
          "key": "user",
          "value": "u",
          "enabled": true,
          "secret": false
        }
      ],
      "verifyTls": true
    },
    {
      "id": "0190b000-0000-7000-8000-0000000000e2",
      "name": "Prod",
      "projectId": "0190b000-0000-7000-8000-0000000000a1",
      "variables": [],
      "verifyTls": false
    }
  ]
})";

TEST(Interchange, ExportThenImportIntoTheSameStoreAndIntoAFreshOne) {
    Store store;
    store.ok("save_project", {{"project", project(kImportProject)}});
    store.ok("save_environment", {{"environment", environment(kE2, "Prod", kImportProject, json::array(), false)}});
    store.ok("save_environment",
             {{"environment", environment(kE1, "dev", kImportProject,
                                          json::array({variable(nullptr, "password", "pw", true),
                                                       variable(nullptr, "user", "u", false)}))}});
    // Taken before the export, so that later comparisons show whether the export or an import
    // changed what was stored.
    const json stored = store.ok("get_project", {{"id", kImportProject}});
    const json stored_environments = store.ok("list_environments", {{"projectId", kImportProject}});

    const json text = store.ok("export_native", {{"id", kImportProject}});
    ASSERT_TRUE(text.is_string());
    EXPECT_EQ(text.get<std::string>(), kExport);
    // The stored documents keep their secrets.
    EXPECT_EQ(store.ok("get_project", {{"id", kImportProject}}), stored);
    EXPECT_EQ(stored["variables"][1]["value"], "k3y");

    // Into the same store: a copy with all-new ids beside the first.
    const json copy = store.ok("import_native", {{"json", text}});
    // The project's id is in use in this store, so the import has to choose another one.
    EXPECT_NE(copy["id"], kImportProject);
    std::vector<std::string> ids;
    collect_ids(copy["items"], ids);
    // The folder, the request and its example; with fewer ids the search for old ones below could
    // pass without having looked at them all.
    ASSERT_EQ(ids.size(), 3u);
    for (const char* old : {kF, kR, kX})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), old), 0) << old;
    // Variable ids are the exception: they are carried over unchanged, even into the copy.
    EXPECT_EQ(copy["variables"][0]["id"], kV);
    EXPECT_EQ(copy["items"][0]["items"][0]["auth"]["token"], "typed-token");
    // The answer to the import is the stored document itself, not just a summary of it.
    EXPECT_EQ(store.ok("get_project", {{"id", copy["id"]}}), copy);
    const json copied_environments = store.ok("list_environments", {{"projectId", copy["id"]}});
    ASSERT_EQ(copied_environments.size(), 2u);
    for (const json& e : copied_environments) {
        EXPECT_NE(e["id"], kE1);
        EXPECT_NE(e["id"], kE2);
        // The document names the old project here, so the import must point the copied
        // environments at the copy.
        EXPECT_EQ(e["projectId"], copy["id"]);
    }
    // The first environment is "dev" and its first variable the password. The export had already
    // emptied it, so the copy cannot get "pw" back, though the same store still holds it.
    EXPECT_EQ(copied_environments[0]["variables"][0]["value"], "");
    // Importing beside the original must leave it as it was, secrets included.
    EXPECT_EQ(store.ok("get_project", {{"id", kImportProject}}), stored);
    EXPECT_EQ(store.ok("list_environments", {{"projectId", kImportProject}}), stored_environments);
    EXPECT_EQ(store.ok("list_projects").size(), 2u);

    // Into a fresh store: the document's ids stay.
    Store fresh;
    const json restored = fresh.ok("import_native", {{"json", text}});
    json expected = stored;
    // The emptied secret is the one difference between the stored project and the restored one;
    // names, ids, defaults and the token must match in full.
    expected["variables"][1]["value"] = "";
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(fresh.ok("get_project", {{"id", kImportProject}}), expected);
    const json restored_environments = fresh.ok("list_environments", {{"projectId", kImportProject}});
    ASSERT_EQ(restored_environments.size(), 2u);
    // None of these ids is taken in the fresh store, so the environments keep theirs, in the order
    // of the export.
    EXPECT_EQ(restored_environments[0]["id"], kE1);
    EXPECT_EQ(restored_environments[1]["id"], kE2);
}

TEST(Interchange, NativeImportRenewsTakenEnvironmentIdsAndStoresAllOrNothing) {
    Store store;
    // A second project whose environment already owns kE1, the id that the imported document will
    // also use.
    store.ok("save_project", {{"project", {{"id", kQ}, {"name", "other"}}}});
    const json theirs = environment(kE1, "theirs", kQ, json::array({variable(nullptr, "a", "1", false)}));
    store.ok("save_environment", {{"environment", theirs}});

    json doc = project(kImportProject);
    // The import accepts this format name as well as "quorvane.project.v1", which the export
    // writes.
    doc["format"] = "quorvane.collection.v1";
    // Three ways for an environment to clash or point astray: an id taken in the store with
    // another project's id, an id with no project, and the same id again within the document.
    doc["environments"] = json::array({environment(kE1, "mine", kQ), environment(kE2, "twin", nullptr),
                                       environment(kE2, "twin again", kImportProject)});
    const json imported = store.ok("import_native", {{"json", doc.dump()}});
    // The project's own id is free here and is kept; a taken environment id does not cause the
    // project to be renewed.
    EXPECT_EQ(imported["id"], kImportProject);
    const json mine = store.ok("list_environments", {{"projectId", kImportProject}});
    ASSERT_EQ(mine.size(), 3u);
    std::set<std::string> ids;
    for (const json& e : mine) {
        ids.insert(e["id"]);
        // Whatever the document gave, kQ, null or the right id, the environments end up in the
        // imported project.
        EXPECT_EQ(e["projectId"], kImportProject);
    }
    // Three different ids: kE1 was replaced, the first "twin" kept kE2, and "twin again" got a new
    // one.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_FALSE(ids.contains(kE1));
    EXPECT_TRUE(ids.contains(kE2));  // the first of the two keeps it
    // The environment that owned kE1 is neither overwritten nor moved to the imported project.
    EXPECT_EQ(store.ok("list_environments", {{"projectId", kQ}}), json::array({theirs}));

    // The second of three environments cannot be written: nothing of the import is stored.
    store.sql(
        "CREATE TRIGGER refuse BEFORE INSERT ON environments WHEN json_extract(NEW.doc, '$.name') = "
        "'second' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger is part of the database file, so it also fires for the host's connection. It
    // refuses by name: "first" is inserted before the failure, so the checks below pass only if
    // that write is undone too.
    json failing = project(kImportProject);
    // An id not yet in the store, which the import would keep. A lookup of this id after the
    // failure therefore tells whether the project was stored.
    failing["id"] = "0190b000-0000-7000-8000-0000000000a9";
    failing["format"] = "quorvane.project.v1";
    failing["environments"] = json::array({environment(kE3, "first", kImportProject),
                                           environment("0190b000-0000-7000-8000-0000000000e4", "second", kImportProject),
                                           environment("0190b000-0000-7000-8000-0000000000e5", "third", kImportProject)});
    // The text given to RAISE in the trigger comes back after the "database error: " prefix, which
    // shows that the import failed at the trigger and not earlier.
    EXPECT_EQ(store.err("import_native", {{"json", failing.dump()}}),
              (json{{"code", "store"}, {"message", "database error: refused"}}));
    EXPECT_EQ(store.err("get_project", {{"id", failing["id"]}})["code"], "notFound");
    // Listing by a project that does not exist answers an empty array, not an error.
    EXPECT_EQ(store.ok("list_environments", {{"projectId", failing["id"]}}), json::array());
    // The project "other" and the first import; the failed one adds nothing.
    EXPECT_EQ(store.ok("list_projects").size(), 2u);

    // The message quotes the format it found, so a document of an unknown version can be told from
    // one that is not an export.
    EXPECT_EQ(store.err("import_native", {{"json", "{\"format\":\"quorvane.project.v2\"}"}}),
              (json{{"code", "import"},
                    {"message", "not a Quorvane project export (format `quorvane.project.v2`)"}}));
    // Column 2 is the comma, counted from 1: a key or the closing brace could stand there.
    EXPECT_EQ(store.err("import_native", {{"json", "{,}"}}),
              (json{{"code", "import"},
                    {"message", "the file is not valid JSON: key must be a string at line 1 column 2"}}));
    // The id is sent in capitals and comes back in small letters, so it is normalised before the
    // lookup and the message.
    EXPECT_EQ(
        store.err("export_native", {{"id", "0190B000-0000-7000-8000-0000000000FF"}}),
        (json{{"code", "notFound"}, {"message", "project 0190b000-0000-7000-8000-0000000000ff not found"}}));
    // A missing argument is answered with a plain string, unlike the errors above with their code
    // and message.
    EXPECT_EQ(
        store.err("import_native", json::object()),
        "invalid args `json` for command `import_native`: command import_native missing required key json");
    EXPECT_EQ(store.ok("list_projects").size(), 2u);
}

TEST(Interchange, PostmanImportRefusesWhatIsNoV21CollectionAndNotesWhatItDrops) {
    Store store;
    struct Case {
        std::string text;
        std::string message;  // a prefix of the import error's message
    };
    // The checks have an order: {"item":null} also lacks a schema, yet its wrong type is reported
    // first. A byte order mark in front of the text is not skipped and fails at column 1. A
    // collection in the older layout, with "requests" and no "info", gets the same message as an
    // empty object.
    const std::vector<Case> refused = {
        {"{}", "missing `info.schema` (not a Postman v2.1 collection)"},
        {R"({"info":{"name":"n","schema":"x/v2.0.0/y"}})",
         "unsupported Postman schema `x/v2.0.0/y` (only v2.1 is supported)"},
        {R"({"item":null})",
         "the file is not valid JSON: invalid type: null, expected a sequence at line 1 column "},
        {"\xEF\xBB\xBF{\"info\":{\"name\":\"n\",\"schema\":\"v2.1\"}}",
         "the file is not valid JSON: expected value at line 1 column 1"},
        {R"({"id":"0f3b","name":"v1 collection","order":[],"requests":[{"id":"r","url":"https://a.test","method":"GET"}]})",
         "missing `info.schema` (not a Postman v2.1 collection)"},
        {R"({"info":{"_postman_id":"1","name":"Old","schema":"https://schema.getpostman.com/json/collection/v2.0.0/collection.json"},"item":[]})",
         "unsupported Postman schema `https://schema.getpostman.com/json/collection/v2.0.0/collection.json` "
         "(only v2.1 is "
         "supported)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        const json e = store.err("import_postman", {{"json", c.text}});
        EXPECT_EQ(e["code"], "import");
        // rfind from position 0 can match only at the start, so this tests for a prefix. One case
        // above stops after "column " and leaves the number open.
        EXPECT_EQ(e["message"].get<std::string>().rfind(c.message, 0), 0u) << e.dump();
    }
    // None of the refused texts left a project behind.
    EXPECT_EQ(store.ok("list_projects"), json::array());

    // One request with three things that the import drops or replaces: a disabled query parameter,
    // a graphql body and oauth1. The method is in small letters to show that it is changed to
    // capitals.
    const std::string collection = R"({
      "info": {"name": "Imported", "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
      "item": [{"name": "r", "description": "Old text.", "request": {
        "method": "post", "url": {"raw": "https://a.test/?a=1", "query": [{"key": "b", "disabled": true}]},
        "body": {"mode": "graphql"}, "auth": {"type": "oauth1"}}}]
    })";
    const json first = store.ok("import_postman", {{"json", collection}});
    // The same text a second time gives a second project with ids of its own, rather than
    // replacing the first.
    const json second = store.ok("import_postman", {{"json", collection}});
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_NE(first["items"][0]["id"], second["items"][0]["id"]);
    EXPECT_EQ(store.ok("get_project", {{"id", first["id"]}}), first);
    const json& request = first["items"][0];
    EXPECT_EQ(request["method"], "POST");
    // The unsupported auth becomes an explicit "noAuth", not "inherit", so the request does not
    // take up auth from its parents.
    EXPECT_EQ(request["auth"], (json{{"type", "noAuth"}}));
    // The request's own text comes first, then a blank line, then one quoted line for each loss,
    // in the order query, body, auth. The notes are part of the stored description, so their
    // wording is checked in full.
    EXPECT_EQ(request["description"],
              "Old text.\n\n"
              "> Quorvane import: disabled query parameter `b` was dropped (disabled parameters are not "
              "supported yet)\n"
              "> Quorvane import: body mode `graphql` is not supported yet and was dropped\n"
              "> Quorvane import: auth type `oauth1` is not supported yet and was set to No Auth");
    EXPECT_EQ(store.ok("list_projects").size(), 2u);
    // This collection brings no environments, and the import does not make an empty one for it.
    EXPECT_EQ(store.ok("list_environments", {{"projectId", first["id"]}}), json::array());
}

}  // namespace
}  // namespace quorvane::core_host
