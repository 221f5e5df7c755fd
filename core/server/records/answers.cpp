/*
 * Turns the text of a server answer, feed frame or update manifest into a typed record or a JSON
 * error. Each public reader names its record type and hands the text to one shared template, so
 * the record's field table decides which keys must be present. No state is kept between calls.
 */
#include "core/server/records/answers.h"

#include "core/json/record.h"

namespace quorvane::server::records {
namespace {

// T stands only in the return type, so it cannot be deduced and each caller must name it.
template <class T>
Decoded<T> whole(std::string_view body, const json::ReadOptions& options = kAnswerReadOptions) {
    return json::decode<T>(body, options);
}

}  // namespace

Decoded<TokenResponse> decode_token_response(std::string_view body) {
    return whole<TokenResponse>(body);
}
Decoded<UserInfo> decode_user_info(std::string_view body) {
    return whole<UserInfo>(body);
}
Decoded<std::vector<UserInfo>> decode_users(std::string_view body) {
    return whole<std::vector<UserInfo>>(body);
}
Decoded<Workspace> decode_workspace(std::string_view body) {
    return whole<Workspace>(body);
}
Decoded<std::vector<Workspace>> decode_workspaces(std::string_view body) {
    return whole<std::vector<Workspace>>(body);
}
Decoded<Member> decode_member(std::string_view body) {
    return whole<Member>(body);
}
Decoded<std::vector<Member>> decode_members(std::string_view body) {
    return whole<std::vector<Member>>(body);
}
Decoded<Invite> decode_invite(std::string_view body) {
    return whole<Invite>(body);
}
Decoded<std::vector<Invite>> decode_invites(std::string_view body) {
    return whole<std::vector<Invite>>(body);
}

// An object without keys still reads: {} gives an empty code and message and no version.
Decoded<ErrorBody> decode_error_body(std::string_view body) {
    return whole<ErrorBody>(body);
}

// The wrapping object uses up one level: a document {"a":[]} opens two, its answer three, hence
// the options with one more.
Decoded<RemoteDoc> decode_remote_doc(std::string_view body) {
    return whole<RemoteDoc>(body, kDocumentAnswerReadOptions);
}
Decoded<std::vector<DocSummary>> decode_doc_summaries(std::string_view body) {
    return whole<std::vector<DocSummary>>(body);
}
Decoded<MovedProject> decode_moved_project(std::string_view body) {
    return whole<MovedProject>(body);
}

Decoded<std::vector<SuiteSummary>> decode_suite_summaries(std::string_view body) {
    return whole<std::vector<SuiteSummary>>(body);
}
// One flat object fills both the suite's own fields and its nested input.
Decoded<Suite> decode_suite(std::string_view body) {
    return whole<Suite>(body);
}
Decoded<RunStarted> decode_run_started(std::string_view body) {
    return whole<RunStarted>(body);
}
Decoded<RunsPage> decode_runs_page(std::string_view body) {
    return whole<RunsPage>(body);
}
Decoded<SuiteRun> decode_suite_run(std::string_view body) {
    return whole<SuiteRun>(body);
}
Decoded<SchedulePreview> decode_schedule_preview(std::string_view body) {
    return whole<SchedulePreview>(body);
}

Decoded<FeedMessage> decode_feed_message(std::string_view frame) {
    return whole<FeedMessage>(frame);
}
// An array such as ["1.0"] fails here, since Manifest's record takes the object form only.
Decoded<Manifest> decode_update_manifest(std::string_view body) {
    return whole<Manifest>(body);
}

}  // namespace quorvane::server::records
