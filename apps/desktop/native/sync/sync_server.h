#pragma once
// SyncServer: the calls synchronisation makes on the signed-in user's
// server, as the server client's typed calls make them. One object serves a
// pair of sync tasks for their whole life and is shared by reference count;
// several calls may run on it at the same time.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/base/result.h"
#include "core/json/value.h"
#include "core/server/records/documents.h"
#include "core/server/records/people.h"
#include "core/server/server_error.h"
#include "core/text/uuid.h"

namespace quorvane::sync {

template <class T>
using ServerResult = boost::asio::awaitable<Result<T, server::ServerError>>;

class SyncServer {
  public:
    virtual ~SyncServer() = default;

    // GET /workspaces.
    virtual ServerResult<std::vector<server::records::Workspace>> list_workspaces() = 0;
    // GET /workspaces/{id}/projects (or environments), in the server's order.
    virtual ServerResult<std::vector<server::records::DocSummary>> fetch_workspace_documents(
        text::Uuid workspace_id, server::records::DocKind kind) = 0;
    // GET /projects/{id} (or environments).
    virtual ServerResult<server::records::RemoteDoc> get_document(server::records::DocKind kind, text::Uuid id) = 0;
    // PUT /projects/{id} (or environments) with If-Match of the version the
    // local row was last in step with.
    virtual ServerResult<server::records::RemoteDoc> update_document(server::records::DocKind kind, text::Uuid id,
                                                                     std::int64_t expected_version,
                                                                     json::Value document) = 0;
    // POST /workspaces/{id}/projects (or environments): a first upload.
    virtual ServerResult<server::records::RemoteDoc> create_document(text::Uuid workspace_id,
                                                                     server::records::DocKind kind,
                                                                     json::Value document) = 0;
    // The change feed's websocket URL with a freshly refreshed access token.
    // Never logged or shown: it carries the token.
    virtual ServerResult<std::string> change_feed_url() = 0;
};

}  // namespace quorvane::sync
