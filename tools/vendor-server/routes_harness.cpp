// Control calls for the tests' own needs: who the browser signs in as,
// scripted answers (and their end) and the requests they hold, the request
// log, raw feed messages and dropped feeds, what latest.json answers, and a
// frozen clock.

#include "access.h"
#include "feed.h"
#include "request_bodies.h"
#include "request_log.h"
#include "route.h"
#include "scripts.h"
#include "state.h"

namespace quorvane::vendor_server {
namespace {

struct ScriptBody {
    std::string method;
    std::string path;
    std::optional<std::uint16_t> status;
    std::optional<json::Value> body;
    std::map<std::string, std::string> headers;
    std::uint32_t delay_ms = 0;
    bool hold = false;
    bool drop = false;
    std::optional<std::uint64_t> pad_to;
    std::optional<std::uint64_t> cut_after;
    bool stop = false;
    std::uint32_t times = 1;
};
struct FeedBody {
    json::Value message;
    bool binary = false;
};
struct DropBody {
    DropMode mode = DropMode::close;
};
struct LatestBody {
    // Exactly one of the two may be given; set_latest refuses both together and neither.
    std::optional<std::string> version;
    std::optional<std::uint16_t> status;
};
struct ClockBody {
    // When it is left out, set_clock hands the empty optional on to the state.
    std::optional<text::DateTime> now;
};

}  // namespace
}  // namespace quorvane::vendor_server

namespace quorvane {
using namespace vendor_server;
// The specialisations stand in quorvane because a template of json can be specialised only from a
// namespace that encloses json, which vendor_server does not. They also come before the handlers,
// since a specialisation must be declared before read_body first needs it.
template <>
struct json::Record<ScriptBody> {
    static constexpr std::string_view expecting = "struct ScriptBody";
    static constexpr auto fields = std::tuple{
        json::required("method", &ScriptBody::method),    json::required("path", &ScriptBody::path),
        json::optional("status", &ScriptBody::status),    json::optional("body", &ScriptBody::body),
        json::defaulted("headers", &ScriptBody::headers), json::defaulted("delayMs", &ScriptBody::delay_ms),
        json::defaulted("hold", &ScriptBody::hold),       json::defaulted("drop", &ScriptBody::drop),
        json::optional("padTo", &ScriptBody::pad_to),     json::optional("cutAfter", &ScriptBody::cut_after),
        json::defaulted("stop", &ScriptBody::stop),       json::defaulted("times", &ScriptBody::times),
    };
};
template <>
struct json::Record<FeedBody> {
    static constexpr std::string_view expecting = "struct FeedBody";
    static constexpr auto fields = std::tuple{json::required("message", &FeedBody::message),
                                              json::defaulted("binary", &FeedBody::binary)};
};
template <>
struct json::UnitEnum<DropMode> {
    static constexpr std::array<std::string_view, 3> names{"close", "closeAtOnce", "reset"};
};
template <>
struct json::Record<DropBody> {
    static constexpr std::string_view expecting = "struct DropBody";
    static constexpr auto fields = std::tuple{json::required("mode", &DropBody::mode)};
};
template <>
struct json::Record<LatestBody> {
    static constexpr std::string_view expecting = "struct LatestBody";
    static constexpr auto fields = std::tuple{json::optional("version", &LatestBody::version),
                                              json::optional("status", &LatestBody::status)};
};
template <>
struct json::Record<ClockBody> {
    static constexpr std::string_view expecting = "struct ClockBody";
    static constexpr auto fields = std::tuple{json::optional("now", &ClockBody::now)};
};
}  // namespace quorvane

namespace quorvane::vendor_server {
namespace {

// {"<name>": n}
Answer count_answer(std::string_view name, std::size_t n) {
    return json_answer(200, "{\"" + std::string(name) + "\":" + std::to_string(n) + "}");
}

// The e-mail is stored as given; no user is looked up for it here.
Answer sign_in_as(Context& ctx, const Call& call) {
    auto body = read_body<EmailBody>(call);
    if (!body) return std::move(body).error();
    ctx.state.sign_in_email = body->email;
    return no_content();
}

// A string body is sent as it stands; any other JSON value as compact JSON.
Answer add_script(Context& ctx, const Call& call) {
    auto body = read_body<ScriptBody>(call);
    if (!body) return std::move(body).error();
    // Tested before a Script is built, so a refused request leaves the scripts as they were. times
    // is unsigned, which makes 0 the one value below 1.
    if (body->method.empty() || !body->path.starts_with("/") || body->times == 0)
        return error_answer(400, "invalidScript",
                            "A script needs a method, a path from \"/\" and times of 1 or more.");
    // A status may be left out, but a given one must lie from 100 to 999, so 99 and 1000 are
    // refused. Whether the code is a registered one is not asked, so a test can send 799.
    if (body->status && (*body->status < 100 || *body->status > 999))
        return error_answer(400, "invalidScript", "A status has three digits.");
    Script s;
    s.method = body->method;
    s.path = body->path;
    s.status = body->status;
    // The string "hi" goes out as the two characters hi under text/plain, and the object {"a":1}
    // as that JSON text under application/json. With no body, both fields keep the defaults of
    // Script. Sending strings raw lets a test answer with text that is not valid JSON.
    if (body->body && body->body->is_string()) {
        s.body = body->body->get<std::string>();
        s.content_type = "text/plain; charset=utf-8";
    } else if (body->body) {
        s.body = json::to_compact_text(*body->body);
        s.content_type = "application/json";
    }
    // The source is a std::map, so the headers arrive sorted by name and not in the order of the
    // request.
    s.headers.assign(body->headers.begin(), body->headers.end());
    s.delay = std::chrono::milliseconds(body->delay_ms);
    s.hold = body->hold;
    s.drop = body->drop;
    s.pad_to = body->pad_to;
    s.cut_after = body->cut_after;
    s.stop = body->stop;
    s.times = body->times;
    ctx.scripts.add(std::move(s));
    return no_content();
}

Answer clear_scripts(Context& ctx, const Call&) {
    ctx.scripts.clear();
    return no_content();
}

Answer held_requests(Context& ctx, const Call&) {
    return count_answer("held", ctx.holds.held());
}

Answer release_held(Context& ctx, const Call&) {
    // One call both releases and counts, so a test needs no earlier look at the held number, which
    // could be out of date by then.
    return count_answer("released", ctx.holds.release());
}

Answer read_log(Context& ctx, const Call&) {
    return json_answer(200, ctx.log.to_json());
}

Answer clear_log(Context& ctx, const Call&) {
    ctx.log.clear();
    return no_content();
}

Answer feed_connections(Context& ctx, const Call&) {
    return count_answer("connections", ctx.feed.connections());
}

Answer send_feed(Context& ctx, const Call& call) {
    auto body = read_body<FeedBody>(call);
    if (!body) return std::move(body).error();
    // The same rule as for scripted bodies: a JSON string is sent as its bare characters, so a
    // test can put malformed text on the feed. The binary flag is passed along and does not change
    // the text.
    const std::string text =
        body->message.is_string() ? body->message.get<std::string>() : json::to_compact_text(body->message);
    return count_answer("sent", ctx.feed.send(text, body->binary));
}

Answer drop_feed(Context& ctx, const Call& call) {
    auto body = read_body<DropBody>(call);
    if (!body) return std::move(body).error();
    return count_answer("dropped", ctx.feed.drop(body->mode));
}

Answer set_latest(Context& ctx, const Call& call) {
    auto body = read_body<LatestBody>(call);
    if (!body) return std::move(body).error();
    // Equal flags mean that both or neither were given, and either case is refused.
    if (body->version.has_value() == body->status.has_value())
        return error_answer(400, "invalidLatest", "Give either a version or a status.");
    if (body->version) ctx.state.latest_version = *body->version;
    // Assigned for both kinds of request. A version comes without a status, so after a 503 was
    // set, sending a version clears it again; a status request leaves latest_version alone.
    ctx.state.latest_status = body->status;
    return no_content();
}

Answer set_clock(Context& ctx, const Call& call) {
    auto body = read_body<ClockBody>(call);
    if (!body) return std::move(body).error();
    ctx.state.set_clock(body->now);
    return no_content();
}

// Access::anyone lets a test steer the server before a user has signed in. No handler in this
// table reads call.user, and a new one should not count on it.
constexpr Route kHarnessRoutes[] = {
    {"POST", "/_control/sign-in-as", Access::anyone, sign_in_as},
    {"POST", "/_control/script", Access::anyone, add_script},
    {"DELETE", "/_control/script", Access::anyone, clear_scripts},
    {"GET", "/_control/held", Access::anyone, held_requests},
    {"POST", "/_control/release", Access::anyone, release_held},
    {"GET", "/_control/log", Access::anyone, read_log},
    {"DELETE", "/_control/log", Access::anyone, clear_log},
    {"GET", "/_control/feed", Access::anyone, feed_connections},
    {"POST", "/_control/feed", Access::anyone, send_feed},
    {"POST", "/_control/feed/drop", Access::anyone, drop_feed},
    {"PUT", "/_control/latest", Access::anyone, set_latest},
    {"PUT", "/_control/clock", Access::anyone, set_clock},
};

}  // namespace

std::span<const Route> harness_routes() {
    return kHarnessRoutes;
}

}  // namespace quorvane::vendor_server
