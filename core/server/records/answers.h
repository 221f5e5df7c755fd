#pragma once
// The whole-body readers of the server's answers. Each takes the complete
// body of one answer and gives its record (or list of records) or the
// reading failure: one JSON value, then nothing but whitespace; at most 127
// arrays and objects open at once, the values of keys a record does not
// have skipped to any depth. The failure's text is for diagnosis only: the
// server client reports every one of them as the same decoding error.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/json/error.h"
#include "core/json/text_reader.h"
#include "core/server/records/documents.h"
#include "core/server/records/error_body.h"
#include "core/server/records/manifest.h"
#include "core/server/records/people.h"
#include "core/server/records/sign_in.h"
#include "core/server/records/suite.h"
#include "core/server/records/suite_run.h"
#include "core/server/records/suite_summary.h"
#include "core/server/records/sync_records.h"

namespace quorvane::server::records {

inline constexpr json::ReadOptions kAnswerReadOptions{.limit_skipped_depth = false, .max_depth = 127};
// A document's answer (RemoteDoc) holds the document inside an object of its
// own, so it is read one level deeper than the store reads a document: every
// document a client can store and send comes back to the others.
inline constexpr json::ReadOptions kDocumentAnswerReadOptions{.limit_skipped_depth = false,
                                                              .max_depth = json::ReadOptions{}.max_depth + 1};

// The largest answer body received for these readers (the vendor server's
// answers and the update feed); a longer one is not held at all. A body is
// read whole and then decoded into records several times its size, so this
// bounds what a server can make the process hold. The largest real answers,
// a shared project with its requests and examples or a suite run whose
// response bodies the server keeps only in part, stay far below it.
inline constexpr std::uint64_t kJsonAnswerLimitBytes = std::uint64_t{64} << 20;

// What a document's answer holds besides the document: the record's own
// keys and values, written compactly as the server writes them (about 140
// bytes), with room for a few fields a server may add.
inline constexpr std::uint64_t kDocumentAnswerOverheadBytes = 1024;

// The size of the answer that will carry a document of `document_bytes`
// back, at most: no client sends a document whose answer would be past
// kJsonAnswerLimitBytes, since no client could then read it.
constexpr std::uint64_t document_answer_bytes(std::uint64_t document_bytes) {
    return document_bytes + kDocumentAnswerOverheadBytes;
}

template <class T>
using Decoded = Result<T, json::Error>;

// Sign-in and people.
Decoded<TokenResponse> decode_token_response(std::string_view body);
Decoded<UserInfo> decode_user_info(std::string_view body);
Decoded<std::vector<UserInfo>> decode_users(std::string_view body);
Decoded<Workspace> decode_workspace(std::string_view body);
Decoded<std::vector<Workspace>> decode_workspaces(std::string_view body);
Decoded<Member> decode_member(std::string_view body);
Decoded<std::vector<Member>> decode_members(std::string_view body);
Decoded<Invite> decode_invite(std::string_view body);
Decoded<std::vector<Invite>> decode_invites(std::string_view body);

// Every answer whose status is outside 200 to 299.
Decoded<ErrorBody> decode_error_body(std::string_view body);

// Documents.
Decoded<RemoteDoc> decode_remote_doc(std::string_view body);
Decoded<std::vector<DocSummary>> decode_doc_summaries(std::string_view body);
Decoded<MovedProject> decode_moved_project(std::string_view body);

// Suites and their runs.
Decoded<std::vector<SuiteSummary>> decode_suite_summaries(std::string_view body);
Decoded<Suite> decode_suite(std::string_view body);
Decoded<RunStarted> decode_run_started(std::string_view body);
Decoded<RunsPage> decode_runs_page(std::string_view body);
Decoded<SuiteRun> decode_suite_run(std::string_view body);
Decoded<SchedulePreview> decode_schedule_preview(std::string_view body);

// One text frame of the change feed.
Decoded<FeedMessage> decode_feed_message(std::string_view frame);
// The update feed.
Decoded<Manifest> decode_update_manifest(std::string_view body);

}  // namespace quorvane::server::records
