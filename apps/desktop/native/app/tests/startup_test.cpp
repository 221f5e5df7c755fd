/*
 * Exercises start-up in pieces: setup_in on temporary directories, build_context_on_thread on the
 * embedded assets and on a broken table, and invoke_handler with replies that land in a Mailbox.
 * The Setup tests look at the states registered in the App and at the files on disk, reading the
 * database's version through a connection of their own. The test that sends several commands polls
 * the mailbox and matches answers to calls by id, so it does not depend on their order.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "apps/desktop/native/app/config.h"
#include "apps/desktop/native/app/context.h"
#include "apps/desktop/native/app/invoke_handler.h"
#include "apps/desktop/native/app/setup.h"
#include "apps/desktop/native/app/web_assets.h"
#include "apps/desktop/native/commands/app_state.h"
#include "apps/desktop/native/shell/mailbox.h"
#include "apps/desktop/native/shell/scheme.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "core/base/version.h"
#include "core/server/session/build_settings.h"
#include "core/server/session/session.h"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;

// A directory with a random name that is removed with its contents at the end of the scope. Tests
// declare it before the App, so the App is destroyed first and the directory after it.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("quorvane-lib-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Reads the schema version from the file itself, apart from the App's own connection. SQLite gives
// 0 for a new database, so a 3 shows that setup wrote it.
int user_version(const fs::path& db) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &statement, nullptr);
    sqlite3_step(statement);
    const int version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return version;
}

// Creates the database file if there is none and stamps it with a version, with no tables in it.
void set_user_version(const fs::path& db, int version) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(handle, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(handle);
}

TEST(Setup, FirstStartCreatesTheDirectoryAndAnEmptyCurrentDatabase) {
    TempDir tmp;
    shell::App app(app_config(), 1);
    // Three missing levels, so setup_in has to create the parents as well as the last directory.
    const fs::path dir = tmp.path() / "missing" / "parents" / "com.quorvane.desktop";
    auto ok = setup_in(app, dir);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_EQ(user_version(dir / kDatabaseFile), 3);
    // Loading the session must not write the settings file: a first start leaves it absent.
    EXPECT_FALSE(fs::exists(dir / kServerSettingsFile));
    auto state = app.state<commands::AppState>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->db.is_open());
    // The server session of the built-in server, signed out, its settings
    // file not written until something changes.
    auto session = app.state<server::session::ServerSession>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->settings_path(), dir / kServerSettingsFile);
    EXPECT_EQ(session->current_base_url(), std::string(server::session::default_server_url()));
    EXPECT_FALSE(session->signed_in_user_snapshot());
    EXPECT_TRUE(session->current_client());
    // The sync handle, signed out, with no tasks: nobody is signed in.
    auto sync = app.state<sync::runtime::SyncHandle>();
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync::serialize_sync_status(sync::runtime::get_sync_status(*sync)),
              R"({"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})");
    app.runtime().join();  // the start-up task has run
    // Checked after the join, since a false before it could merely mean that the start-up task had
    // not begun.
    EXPECT_FALSE(sync::runtime::sync_running(*sync));
}

TEST(Setup, LoadsTheServerSettingsFile) {
    TempDir tmp;
    {
        // The inner block closes the stream, so the text is on disk before setup_in reads it.
        std::ofstream file(tmp.path() / kServerSettingsFile);
        file << R"({"baseUrl":"http://127.0.0.1:9/base","lastUser":null})";
    }
    shell::App app(app_config(), 1);
    ASSERT_TRUE(setup_in(app, tmp.path()).ok());
    auto session = app.state<server::session::ServerSession>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->current_base_url(), "http://127.0.0.1:9/base");
    // The client has to carry the loaded address too, not just the session that reports it.
    EXPECT_EQ(session->current_client()->base_url(), "http://127.0.0.1:9/base");
}

TEST(Setup, StopsOnADatabaseFromANewerSchemaWithoutTouchingIt) {
    TempDir tmp;
    // One above the schema 3 that a first start creates, the smallest version that counts as
    // newer.
    set_user_version(tmp.path() / kDatabaseFile, 4);
    shell::App app(app_config(), 1);
    auto failed = setup_in(app, tmp.path());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(shell::setup_failure_message(failed.error().message),
              "Failed to setup app: error encountered during setup hook: "
              "the database was created by a newer Quorvane (schema 4, this version supports 3)");
    // Still 4 after the failure: setup neither migrated the file down nor replaced it.
    EXPECT_EQ(user_version(tmp.path() / kDatabaseFile), 4);
    // setup_in registers the state after the database has opened, so a failed opening leaves
    // nothing to find.
    EXPECT_FALSE(app.state<commands::AppState>());
}

TEST(Setup, ADataDirectoryThatCannotBeCreatedStopsBeforeTheDatabase) {
    TempDir tmp;
    // A regular file stands where a parent directory is wanted, so nothing can be created below
    // it.
    std::ofstream(tmp.path() / "file") << "x";
    shell::App app(app_config(), 1);
    auto failed = setup_in(app, tmp.path() / "file" / "com.quorvane.desktop");
    ASSERT_FALSE(failed.ok());
    // Matches just the path within the message, so the rest of the wording is free to differ.
    EXPECT_NE(failed.error().message.find("file/com.quorvane.desktop"), std::string::npos)
        << failed.error().message;
    EXPECT_FALSE(app.state<commands::AppState>());
}

// The shell's path for command text: the page's argument text goes to the
// handler as it was written, however deep it nests.
TEST(InvokeHandler, DeepArgumentsAreAnsweredOnceAndTheChannelGoesOn) {
    TempDir tmp;
    shell::App app(app_config(), 2);
    ASSERT_TRUE(setup_in(app, tmp.path()).ok());
    auto mailbox = std::make_shared<shell::Mailbox>(nullptr);
    const std::size_t depth = 1000000;
    // A million opening brackets and as many closing ones, two million characters: a parser that
    // recursed without a limit would run out of stack here.
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    struct Case {
        std::string name;
        std::string args;
        bool ok;
        std::string answer;  // JSON text
    };
    // The columns follow from a limit of 128 levels. A bare array fails at its 128th bracket,
    // column 128. In the objects the outer brace takes one level, so the 127th bracket fails:
    // after the 11 characters of {"project": that is column 138, and after the 6 of {"id": it is
    // 133. The last case shows that an ordinary call still works after the failures.
    const std::vector<Case> cases = {
        {"list_projects", deep, false,
         R"("invalid args `args` for command `list_projects`: recursion limit exceeded at line 1 column 128")"},
        {"save_project", R"({"project":)" + deep + "}", false,
         R"("invalid args `project` for command `save_project`: recursion limit exceeded at line 1 column 138")"},
        // A task command, answered from the shared runtime.
        {"delete_project", R"({"id":)" + deep + "}", false,
         R"("invalid args `id` for command `delete_project`: recursion limit exceeded at line 1 column 133")"},
        {"list_projects", "{}", true, "[]"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The case's index serves as the reply's id, which is how an answer finds its case again
        // below.
        shell::Reply reply(mailbox, "t", i, cases[i].name);
        // Bad arguments still count as handled: true says that the name is known, and the error
        // travels in the reply.
        EXPECT_TRUE(invoke_handler(app, {cases[i].name, cases[i].args, false}, reply));
    }
    std::vector<shell::Delivery> answers;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Answers can come from the runtime's threads, so the loop polls until there are enough or 30
    // seconds have passed.
    while (answers.size() < cases.size() && std::chrono::steady_clock::now() < give_up) {
        for (shell::Delivery& d : mailbox->take())
            answers.push_back(std::move(d));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A little longer, so that a second answer to the same call would arrive and upset the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (shell::Delivery& d : mailbox->take())
        answers.push_back(std::move(d));
    ASSERT_EQ(answers.size(), cases.size()) << "one answer a call";
    std::set<std::uint64_t> ids;
    for (const shell::Delivery& d : answers) {
        // Stops the test before an unknown id could index past the cases.
        ASSERT_LT(d.id, cases.size());
        ids.insert(d.id);
        const Case& c = cases[d.id];
        // Cut to 20 characters, or a failure would print the whole two-million-character argument.
        SCOPED_TRACE(c.name + " " + c.args.substr(0, 20));
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.text, c.answer);
    }
    // The right number of answers could still hide one call answered twice and another not at all;
    // distinct ids rule that out.
    EXPECT_EQ(ids.size(), cases.size());
}

TEST(Context, TheEmbeddedPageIsServedWithThePolicy) {
    auto context = build_context_on_thread(embedded_web_assets());
    ASSERT_TRUE(context.ok()) << context.error().message;
    // The path is a route of the page and not an asset's name, and it is expected to yield the
    // page itself.
    const auto page =
        shell::answer_scheme_request(context->assets, "/some/route", context->config.content_security_policy);
    EXPECT_NE(page.body.find("<div id=\"root\"></div>"), std::string_view::npos);
    EXPECT_NE(page.body.find("type=\"module\" crossorigin"), std::string_view::npos);
    EXPECT_EQ(page.body.find("<script>"), std::string_view::npos) << "the page must carry no inline script";
    ASSERT_EQ(page.headers.size(), 1u);
    EXPECT_EQ(page.headers[0].second,
              "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
              "connect-src ipc: http://ipc.localhost; frame-src blob:");
    // One page, one stylesheet, the entry script, and the chunks the entry
    // loads on demand: each is embedded, so the page's import() finds it.
    const auto src = page.body.find("src=\"/assets/");
    ASSERT_NE(src, std::string_view::npos);
    // Adding 5 skips src=" so that the path starts at its slash, and the next quote ends it. Asset
    // names in the table begin with that slash.
    const std::string_view entry_path = page.body.substr(src + 5, page.body.find('"', src + 5) - src - 5);
    ASSERT_TRUE(context->assets.contains(entry_path)) << entry_path;
    const std::string_view entry = context->assets.lookup(entry_path).bytes;
    std::set<std::string> chunks;
    // The entry script names its chunks without a leading slash, so "assets/a.js" is looked up as
    // /assets/a.js. The set keeps one copy of a chunk that is named twice.
    for (auto at = entry.find("\"assets/"); at != std::string_view::npos; at = entry.find("\"assets/", at + 1)) {
        const auto end = entry.find('"', at + 1);
        const std::string path = "/" + std::string(entry.substr(at + 1, end - at - 1));
        if (path.ends_with(".js")) chunks.insert(path);
    }
    EXPECT_FALSE(chunks.empty()) << "the code editor and the views of tabs load on demand";
    for (const std::string& chunk : chunks) EXPECT_TRUE(context->assets.contains(chunk)) << chunk;
    // An exact count, so an embedded file that nothing in the entry names fails the test as well.
    EXPECT_EQ(context->assets.size(), 3u + chunks.size());
}

TEST(Context, ACorruptTableStopsTheStartWithStatus101) {
    static const unsigned char garbage[] = "definitely not brotli";
    // One less than the array's size leaves out the terminating zero byte.
    const shell::EmbeddedAsset table[] = {{"/index.html", garbage, sizeof garbage - 1}};
    auto context = build_context_on_thread(table);
    ASSERT_FALSE(context.ok());
    EXPECT_EQ(context.error().status, 101);
    // rfind from position 0 tests for a prefix; what follows it is the decompressor's own message.
    EXPECT_EQ(context.error().message.rfind("the generated context failed during creation: ", 0), 0u);
}

TEST(InvokeHandler, AnswersAppInfoAndLeavesOtherNamesUnhandled) {
    shell::App app(app_config(), 1);
    auto mailbox = std::make_shared<shell::Mailbox>(nullptr);
    shell::Reply info(mailbox, "t", 1, "app_info");
    EXPECT_TRUE(invoke_handler(app, {"app_info", "{}", false}, info));
    // Another case, a trailing space and a missing letter: names have to match exactly.
    for (const char* name : {"App_info", "app_info ", "list_project"}) {
        SCOPED_TRACE(name);
        shell::Reply other(mailbox, "t", 2, name);
        EXPECT_FALSE(invoke_handler(app, {name, "{}", false}, other));
        EXPECT_FALSE(other.answered());
        // The refused reply was not moved away, so it can still be answered here, in the shell's
        // place.
        other.reject_text("handled by the shell");
    }
    // Taken without waiting, and the first answer must be the successful one, so app_info has to
    // be answered before invoke_handler returns.
    const auto answers = mailbox->take();
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].text, R"({"version":")" + std::string(kVersion) + R"(","platform":"linux"})");
}

}  // namespace
}  // namespace quorvane::app
