#include "core/variables/dynamic_source.h"

#include <random>

namespace quorvane::variables {
namespace {

class SystemDynamicSource final : public DynamicSource {
  public:
    text::Uuid new_uuid() override { return text::new_uuid_v7(); }
    text::DateTime now() override { return text::now_utc(); }
    std::uint32_t random_int() override {
        // Seeded once per thread: placeholders are substituted on whichever
        // task thread runs the request, and a shared engine would need a lock.
        thread_local std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<std::uint32_t>(0, 1000)(engine);
    }
};

}  // namespace

DynamicSource& system_dynamic_source() {
    static SystemDynamicSource source;
    return source;
}

std::string format_iso_millis(text::DateTime t) {
    // The shared writer drops a zero fraction; insert the milliseconds
    // before the "Z" of the whole-second form instead.
    std::string out = text::format_rfc3339(text::DateTime(t.seconds, 0));
    const std::uint32_t millis = t.nanos / 1'000'000;
    const char digits[] = {'.', static_cast<char>('0' + millis / 100),
                           static_cast<char>('0' + millis / 10 % 10), static_cast<char>('0' + millis % 10)};
    out.insert(out.size() - 1, digits, sizeof digits);
    return out;
}

std::optional<std::string> dynamic_value(std::string_view name, DynamicSource& source) {
    if (name == "$guid") return text::to_string(source.new_uuid());
    if (name == "$timestamp") return std::to_string(source.now().seconds.time_since_epoch().count());
    if (name == "$isoTimestamp") return format_iso_millis(source.now());
    if (name == "$randomInt") return std::to_string(source.random_int());
    return std::nullopt;
}

}  // namespace quorvane::variables
