// The run record readers on any text: as the server's suite results carry
// it (members the record lacks skipped to any depth) and as save_example's
// argument arrives (a value tree). A record that reads writes back to a
// text that reads as the same record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/text_reader.h"
#include "core/run/request_run_json.h"

using namespace quorvane;

namespace {

void check_round_trip(const run::RequestRun& record) {
    const std::string written = run::request_run_to_json(record);
    json::TextReader reader(written);
    auto back = run::deserialize_request_run(reader);
    if (!back.ok() || !reader.end().ok() || !(*back == record)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    json::ReadOptions server_answer;
    server_answer.limit_skipped_depth = false;
    json::TextReader reader(text, server_answer);
    if (auto record = run::deserialize_request_run(reader); record.ok() && reader.end().ok())
        check_round_trip(*record);

    if (auto value = json::parse_value(text); value.ok()) {
        if (auto record = json::from_value<run::RequestRun>(*value); record.ok()) check_round_trip(*record);
    }
    return 0;
}
