#pragma once
// Sharing a local project into a workspace, moving a shared one to another
// workspace, and taking one off the server. Each runs with the pass lock
// held by the caller and every server call made with the caller's client.

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/engine/pull.h"

namespace quorvane::sync::engine {

// Uploads the project's stored document into the workspace, records the
// share and uploads its environments, which join the workspace; the
// server's copy. A project or environment no client could read back from
// the server (too_large_to_upload) fails the share before anything is sent.
// A copy the server already holds of this very document in this workspace
// (an earlier share whose recording failed, or whose answer did not read)
// is taken as the upload. A server's copy that is not this project as a
// readable document (downloaded_document_fault) fails the share as an
// undecodable answer before anything is recorded. A server failure while
// the environments go up leaves them for the next pass.
boost::asio::awaitable<Result<RemoteDoc, CacheError>> share_project(Client client, Host host,
                                                                    text::Uuid project_id,
                                                                    text::Uuid workspace_id);

// Uploads what is dirty first and moves nothing while any of it is left
// (Unsynced); then the move, recorded with the versions the server gave.
boost::asio::awaitable<Status<CacheError>> move_shared_project(Client client, Host host,
                                                               text::Uuid project_id,
                                                               text::Uuid workspace_id);

// Deletes the project on the server (already gone counts as done) and makes
// it and its environments local documents again.
boost::asio::awaitable<Status<CacheError>> unshare_project(Client client, Host host, text::Uuid project_id);

}  // namespace quorvane::sync::engine
