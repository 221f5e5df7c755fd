// Every reader of the server's answers over one input, and each record that
// reads written back and read again: it must read, and read the same.
// Suite settings are also read as a command argument and as held values.
// A server document the check lets through reads back as the store reads
// it, under its own id, and under no other id does it pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/record.h"
#include "core/json/text_reader.h"
#include "core/model/project.h"
#include "core/model/variable.h"
#include "core/server/records/answers.h"
#include "core/server/records/downloaded_document.h"

namespace {

using namespace quorvane;
using namespace quorvane::server::records;

template <class T>
void round_trip(const Decoded<T>& read, Decoded<T> (*decode)(std::string_view)) {
    if (!read.ok()) return;
    const std::string written = json::to_compact(*read);
    auto again = decode(written);
    if (!again.ok() || !(*again == *read)) std::abort();
}

template <class T>
void check(std::string_view body, Decoded<T> (*decode)(std::string_view)) {
    round_trip(decode(body), decode);
}

std::optional<text::Uuid> stored_id(DocKind kind, const std::string& stored) {
    if (kind == DocKind::project) {
        auto project = model::decode_project_doc(stored);
        return project.ok() ? std::optional<text::Uuid>(project->id) : std::nullopt;
    }
    auto environment = model::decode_environment_doc(stored);
    return environment.ok() ? std::optional<text::Uuid>(environment->id) : std::nullopt;
}

void check_download(std::string_view body) {
    auto remote = decode_remote_doc(body);
    if (!remote.ok()) return;
    text::Uuid other = remote->id;
    other.bytes[15] ^= 1;
    for (const DocKind kind : {DocKind::project, DocKind::environment}) {
        if (!downloaded_document_fault(kind, remote->id, *remote)) {
            const auto id = stored_id(kind, json::to_compact_text(remote->doc));
            if (!id || *id != remote->id) std::abort();
        }
        if (!downloaded_document_fault(kind, other, *remote)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    check(body, decode_token_response);
    check(body, decode_user_info);
    check(body, decode_users);
    check(body, decode_workspace);
    check(body, decode_workspaces);
    check(body, decode_member);
    check(body, decode_members);
    check(body, decode_invite);
    check(body, decode_invites);
    check(body, decode_error_body);
    check(body, decode_remote_doc);
    check_download(body);
    check(body, decode_doc_summaries);
    check(body, decode_moved_project);
    check(body, decode_suite_summaries);
    check(body, decode_suite);
    check(body, decode_run_started);
    check(body, decode_runs_page);
    check(body, decode_suite_run);
    check(body, decode_schedule_preview);
    check(body, decode_feed_message);
    check(body, decode_update_manifest);

    if (auto value = json::parse_value(body); value.ok()) {
        auto input = json::from_value<SuiteInput>(*value);
        if (input.ok()) {
            auto back = json::from_value<SuiteInput>(suite_input_body(*input));
            if (!back.ok() || !(*back == *input)) std::abort();
        }
        (void)json::from_buffered<SuiteInput>(json::to_buffered(*value));
    }
    json::TextReader reader(body, kAnswerReadOptions);
    if (auto held = reader.buffer_value(); held.ok()) {
        (void)json::from_buffered<SuiteRunSummary>(std::move(held).value());
    }
    return 0;
}
