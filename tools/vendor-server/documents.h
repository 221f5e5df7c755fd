#pragma once
// Shared projects and environments: storing one as a new version, removing
// one, and their answer forms. The API routes and the control calls share
// these, so a document put by a test behaves as one put by another client.

#include <optional>

#include "answer.h"
#include "document_records.h"
#include "state.h"

namespace quorvane::vendor_server {

// A stored document is a JSON object whose "id" is a UUID; the body's
// answer is 400 otherwise.
Result<text::Uuid, Answer> document_id(const json::Value& doc);
// The "name" text, or empty.
std::string document_name(const json::Value& doc);
// An environment's "projectId", when it is a UUID.
std::optional<text::Uuid> document_project(const json::Value& doc);

// Creates the document at version 1, or replaces it with the next version
// (in `workspace`); tells the workspace's members.
Document& store_document(State& state, DocKind kind, const Workspace& workspace, const text::Uuid& id,
                         json::Value doc);
// Removes it; a project takes its environments and suites with it.
void remove_document(State& state, DocKind kind, text::Uuid id);

RemoteDoc remote_doc(const Document& d);
DocSummary doc_summary(DocKind kind, const Document& d);

}  // namespace quorvane::vendor_server
