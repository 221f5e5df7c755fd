#pragma once
// SyncWorld: the stand-in vendor server with ada signed in through a real
// server client, and a real store behind a sync host, for the tests of
// passes, the loop and the change feed.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/sync/testing/store_host.h"
#include "core/server/records/documents.h"
#include "core/server/testing/support.h"

namespace quorvane::sync::testing {

using server::testing::Json;
using Rows = std::vector<std::vector<std::string>>;

inline constexpr const char* kAda = "ada@example.test";

struct SyncWorld : server::testing::VendorWorld {
    SyncWorld();

    // A workspace with these members (ada as owner unless she is named) → its id.
    std::string workspace(const std::string& name,
                          std::vector<std::pair<std::string, std::string>> members = {});
    // A user of the server, with a token of its own.
    std::string user(const std::string& email);
    // A document put on the server as another user would: created, or the
    // next version of the one with its id. The stored document.
    Json put_remote(const std::string& workspace_id, server::records::DocKind kind, const Json& doc) const;
    Json get_remote(server::records::DocKind kind, const std::string& id) const;

    // A row written as the local store writes it: dirty, with the given
    // sync columns.
    void put_local(server::records::DocKind kind, const std::string& id, const Json& doc,
                   std::optional<std::string> workspace, std::optional<std::int64_t> version, bool dirty,
                   std::optional<std::string> project = std::nullopt);
    // A local edit: the document replaced, the row dirty.
    void edit_local(server::records::DocKind kind, const std::string& id, const Json& doc);
    // id, doc, workspace_id, server_version, dirty of every row, by id.
    Rows rows(server::records::DocKind kind);
    Json local_doc(server::records::DocKind kind, const std::string& id);
    // The requests of the log as "METHOD path".
    std::vector<std::string> requests() const;

    std::string ada_token = "A-ada";
    std::shared_ptr<StoreHost> host = std::make_shared<StoreHost>(pool.get_executor());
};

// A project or environment document with this id and name.
Json project_doc(const std::string& id, const std::string& name);
Json environment_doc(const std::string& id, const std::string& name, const std::string& project_id);

// Ids the sync tests share: two projects and an environment.
inline const std::string kOrders = "0190aaaa-0000-7000-8000-000000000001";
inline const std::string kEnv = "0190aaaa-0000-7000-8000-0000000000e1";
inline const std::string kShop = "0190aaaa-0000-7000-8000-000000000002";

}  // namespace quorvane::sync::testing
