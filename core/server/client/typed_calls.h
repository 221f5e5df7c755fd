#pragma once
// Typed server calls: one authorised call whose 2xx answer is decoded into
// its record (or not read at all), and the calls on the workspace list and
// the server's documents that the sync engine and the sharing commands make;
// people_calls.h and suite_calls.h hold the other routes. Every ServerError
// of the authorised call passes through unchanged; a body that does not read
// as the record is Decode. Ids in paths are lower-case hyphenated UUIDs,
// whatever form they were read from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/server/client/authorized_calls.h"
#include "core/server/records/documents.h"
#include "core/server/records/people.h"
#include "core/text/uuid.h"

namespace quorvane::server::client {

// "projects" or "environments".
std::string_view doc_kind_segment(records::DocKind kind);

template <class T>
boost::asio::awaitable<Result<T, ServerError>> request_json(std::shared_ptr<ServerClient> client,
                                                            Method method, std::string path,
                                                            std::optional<std::int64_t> expected_version,
                                                            std::optional<json::Value> body,
                                                            AnswerDecoder<T> decode) {
    auto answer = co_await send_authorized(std::move(client), method, std::move(path), std::move(body),
                                           expected_version);
    if (!answer) co_return fail(std::move(answer).error());
    co_return read_json_answer(*answer, decode);
}

template <class T>
boost::asio::awaitable<Result<T, ServerError>> get_json(std::shared_ptr<ServerClient> client,
                                                        std::string path, AnswerDecoder<T> decode) {
    std::optional<json::Value> no_body;
    return request_json(std::move(client), Method::get, std::move(path), std::nullopt, std::move(no_body),
                        decode);
}

// One authorised call whose 2xx answer is not read: any 2xx status is
// success.
boost::asio::awaitable<Status<ServerError>> send_without_record(
    std::shared_ptr<ServerClient> client, Method method, std::string path,
    std::optional<json::Value> body = std::nullopt);

// GET /workspaces.
boost::asio::awaitable<Result<std::vector<records::Workspace>, ServerError>> list_workspaces_call(
    std::shared_ptr<ServerClient> client);

// GET /workspaces on the probe's time limit, its answer not read: whether
// the server still answers this user at all, asked right after a call that
// got no answer. Any answer is success, but for the failures of the
// session (not signed in, expired, the credential store); no answer within
// the limit is Offline.
boost::asio::awaitable<Status<ServerError>> probe_server_call(std::shared_ptr<ServerClient> client);

// GET /workspaces/{id}/projects (or environments): the summaries in the
// answer's order, none dropped or checked against what was asked.
boost::asio::awaitable<Result<std::vector<records::DocSummary>, ServerError>> fetch_workspace_documents(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, records::DocKind kind);

// GET /projects/{id} (or /environments/{id}).
boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> get_document_call(
    std::shared_ptr<ServerClient> client, records::DocKind kind, text::Uuid id);

// PUT /projects/{id} (or environments) with If-Match: the document changed
// from the version the caller knows.
boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> update_document_call(
    std::shared_ptr<ServerClient> client, records::DocKind kind, text::Uuid id, std::int64_t expected_version,
    json::Value document);

// POST /workspaces/{id}/projects (or environments): a document the server
// does not have yet (409 "alreadyExists" when it has one of that id).
boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> create_document_in_workspace(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, records::DocKind kind,
    json::Value document);

// POST /projects/{id}/move {"workspaceId"}: the project and the environments
// the server moved with it, with their new versions.
boost::asio::awaitable<Result<records::MovedProject, ServerError>> move_project_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id, text::Uuid workspace_id);

// DELETE /projects/{id} (or environments); the answer's body is not read.
boost::asio::awaitable<Status<ServerError>> delete_remote_document(std::shared_ptr<ServerClient> client,
                                                                   records::DocKind kind, text::Uuid id);

}  // namespace quorvane::server::client
