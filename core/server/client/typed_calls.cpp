/*
 * Turns operations on workspaces and their documents into REST calls: a path built from ids, a
 * method, sometimes an expected version or a JSON body, and the decoder for the answer. Calls that
 * return records hand these to get_json or request_json and pass their result on unchanged.
 * Removal and the probe use send_authorized directly, as only the way the call ended matters to
 * them. The client's shared pointer is moved along each call, and no state is kept here.
 */
#include "core/server/client/typed_calls.h"

#include <utility>

namespace quorvane::server::client {
namespace {

// "/projects/{id}" or "/environments/{id}".
std::string document_path(records::DocKind kind, const text::Uuid& id) {
    return "/" + std::string(doc_kind_segment(kind)) + "/" + text::to_string(id);
}

// "/workspaces/{id}/projects" or ".../environments".
std::string workspace_documents_path(const text::Uuid& workspace_id, records::DocKind kind) {
    return "/workspaces/" + text::to_string(workspace_id) + "/" + std::string(doc_kind_segment(kind));
}

}  // namespace

// Any kind other than project gives "environments", so a kind added to DocKind needs its own
// branch here. The view refers to a string literal and stays valid.
std::string_view doc_kind_segment(records::DocKind kind) {
    return kind == records::DocKind::project ? "projects" : "environments";
}

// Drops the answer of a successful call without decoding it, so its body can't make the call fail;
// an error is passed on as it is.
boost::asio::awaitable<Status<ServerError>> send_without_record(std::shared_ptr<ServerClient> client,
                                                                Method method, std::string path,
                                                                std::optional<json::Value> body) {
    // Named arguments: g++ 12 destroys some temporaries of a co_await
    // expression twice.
    std::optional<std::int64_t> no_version;
    auto answer =
        co_await send_authorized(std::move(client), method, std::move(path), std::move(body), no_version);
    if (!answer) co_return fail(std::move(answer).error());
    co_return Unit{};
}

// Not a coroutine itself: it returns the awaitable of get_json, so it has no co_await expression
// of its own.
boost::asio::awaitable<Result<std::vector<records::Workspace>, ServerError>> list_workspaces_call(
    std::shared_ptr<ServerClient> client) {
    return get_json(std::move(client), "/workspaces", records::decode_workspaces);
}

boost::asio::awaitable<Status<ServerError>> probe_server_call(std::shared_ptr<ServerClient> client) {
    // Named arguments: g++ 12 destroys some temporaries of a co_await
    // expression twice.
    std::string path = "/workspaces";
    std::optional<json::Value> no_body;
    std::optional<std::int64_t> no_version;
    auto answer = co_await send_authorized(std::move(client), Method::get, std::move(path),
                                           std::move(no_body), no_version, TimeLimit::probe);
    // Being reached is all that counts: a refusal by the server is a success here, and only an
    // error without an answer is passed on.
    if (answer || server_answered(answer.error())) co_return Unit{};  // an answer, whatever its status
    co_return fail(std::move(answer).error());
}

boost::asio::awaitable<Result<std::vector<records::DocSummary>, ServerError>> fetch_workspace_documents(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, records::DocKind kind) {
    return get_json(std::move(client), workspace_documents_path(workspace_id, kind),
                    records::decode_doc_summaries);
}

boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> get_document_call(
    std::shared_ptr<ServerClient> client, records::DocKind kind, text::Uuid id) {
    return get_json(std::move(client), document_path(kind, id), records::decode_remote_doc);
}

// The expected version goes along with the request, so the server can tell which state the new
// document was based on.
boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> update_document_call(
    std::shared_ptr<ServerClient> client, records::DocKind kind, text::Uuid id, std::int64_t expected_version,
    json::Value document) {
    return request_json(std::move(client), Method::put, document_path(kind, id), expected_version,
                        std::optional<json::Value>(std::move(document)), records::decode_remote_doc);
}

boost::asio::awaitable<Result<records::RemoteDoc, ServerError>> create_document_in_workspace(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, records::DocKind kind,
    json::Value document) {
    // No version is sent, as a new document has no earlier state to be compared with.
    return request_json(std::move(client), Method::post, workspace_documents_path(workspace_id, kind),
                        std::nullopt, std::optional<json::Value>(std::move(document)),
                        records::decode_remote_doc);
}

boost::asio::awaitable<Status<ServerError>> delete_remote_document(std::shared_ptr<ServerClient> client,
                                                                   records::DocKind kind, text::Uuid id) {
    return send_without_record(std::move(client), Method::del, document_path(kind, id));
}

// The project goes into the path and the target workspace into the body. Both ids have the same
// type, so swapping the arguments would still compile.
boost::asio::awaitable<Result<records::MovedProject, ServerError>> move_project_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id, text::Uuid workspace_id) {
    json::Value body = json::Value::object();
    body["workspaceId"] = text::to_string(workspace_id);
    return request_json(std::move(client), Method::post,
                        document_path(records::DocKind::project, project_id) + "/move", std::nullopt,
                        std::optional<json::Value>(std::move(body)), records::decode_moved_project);
}

}  // namespace quorvane::server::client
