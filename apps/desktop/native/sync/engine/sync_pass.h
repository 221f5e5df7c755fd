#pragma once
// One sync pass: the work done for one command of the sync loop, and for the
// sync-now command's full pass. The caller holds the pass lock for the whole
// pass and applies the outcome to the status afterwards; the pass itself
// holds no lock across a wait (the database mutex only inside each cache
// operation), so the interface's commands run between its steps.

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/engine/pull.h"
#include "apps/desktop/native/sync/sync_command.h"
#include "apps/desktop/native/sync/sync_status.h"

namespace quorvane::sync::engine {

// Tick: the upload. FullSync: the upload, then sync_workspaces. A change
// reported by the feed: sync_document. What was done before a failure is
// reported with it, and the report says which of these steps went through
// to their end (PassCoverage).
boost::asio::awaitable<PassOutcome> run_sync_command(Client client, Host host, SyncCommand command);

// Every project and environment of every workspace the user sees: listed
// documents that changed are fetched (a dirty row keeps its work as a
// conflicted copy, unless take_equal_server_copy finds the server holding
// exactly that work), and shared rows the server no longer lists are removed.
// Each listed id is handled once, however often the listings name it. A
// fetched copy that admit_downloaded_document refuses, and a fetch that
// failed for that document alone (failure_of_pass: no answer for it while
// the server answers otherwise included), are failed documents of the
// report and nothing more: its row stays as it was and the pass goes on.
// Failures of the whole pass (the server gone, the session, a listing, the
// database) end it. The workspace list goes into the report as it was read.
boost::asio::awaitable<Status<CacheError>> sync_workspaces(Client client, Host host, SyncReport& report);

// Brings one document up to date with the server's copy, unless
// admit_downloaded_document refuses that copy; a dirty row is settled as
// in sync_workspaces, and a fetch that failed for this document alone is a
// message, as there.
boost::asio::awaitable<Status<CacheError>> sync_document(Client client, Host host, DocKind kind,
                                                         text::Uuid id, SyncReport& report);

}  // namespace quorvane::sync::engine
