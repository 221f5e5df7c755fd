#include "core/http/executor.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <unordered_map>

#include "core/http/cookie_jar.h"
#include "core/http/curl_engine.h"
#include "core/http/file_thread.h"
#include "core/http/header_check.h"
#include "core/http/multipart.h"
#include "core/http/reason_phrase.h"
#include "core/http/redirect_rules.h"
#include "core/text/base64.h"
#include "core/text/byte_size.h"
#include "core/text/form_urlencoded.h"
#include "core/text/percent_decode.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/url/url.h"

namespace quorvane::http {

struct ExchangeGroup::State {
    std::atomic<bool> cancelled{false};
};

ExchangeGroup::ExchangeGroup() : state_(std::make_shared<State>()) {}

struct ClientCore {
    std::shared_ptr<detail::CurlEngine> engine;
    std::shared_ptr<CookieJar> jar;
    std::uint64_t timeout_ms = 30000;
    bool follow_redirects = true;
    bool verify_tls = true;
    bool block_private_addresses = false;
    bool send_user_agent = true;
    bool keep_cookies = true;
    std::optional<std::uint64_t> connect_timeout_ms;
    std::uint64_t pool_idle_timeout_ms = 90000;
    bool repeat_requests_across_origins = true;
    std::optional<std::uint64_t> body_limit_bytes;
    bool fresh_connections_for_writes = false;
    ExecutorTestHooks testing;
};

namespace {

using Clock = std::chrono::steady_clock;
using run::HeaderList;

constexpr int kMaxRedirects = 10;
// The cause of an exchange whose response did not fit in memory: bodies are
// kept whole, so a large or highly compressed one can exhaust it.
constexpr const char* kOutOfMemory = "out of memory while receiving the response";

struct Exchange {
    std::shared_ptr<const ClientCore> client;
    std::optional<std::uint64_t> max_body_bytes;
    std::string method;
    url::Url url;
    HeaderList rows;
    std::optional<std::size_t> auth_row;  // the row the request's authentication made
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<MultipartForm> form;
    Clock::time_point start;
    // Set before the form's files are opened, when it has any: their
    // opening and reading count against the time limit too.
    std::optional<Clock::time_point> deadline;
    // The I/O thread's wait for the files to open; none once it is over.
    std::optional<std::uint64_t> files_wait;
    int redirects = 0;
    std::optional<url::Url> redirect_target;
    bool guard_refused_socket = false;  // set on the I/O thread by the socket check
    std::shared_ptr<const ExchangeGroup::State> group;
    ExecuteCallback done;

    bool cancelled() const { return group && group->cancelled.load(std::memory_order_acquire); }

    void finish(ExecuteResult result) {
        auto callback = std::move(done);
        if (callback) callback(std::move(result));
    }
};
using ExchangePtr = std::shared_ptr<Exchange>;

void send_hop(const ExchangePtr& ex, std::vector<std::string> resolve);

// The guard's verdict on one address, with the test exemption applied.
bool guard_refuses(const ClientCore& c, const IpAddress& a) {
    return c.block_private_addresses && is_private_or_local_address(a) &&
           !(c.testing.guard_exempt && c.testing.guard_exempt(a));
}

bool guard_refuses_literal(const ClientCore& c, const url::Url& u) {
    if (!c.block_private_addresses || !is_private_url_host(u)) return false;
    std::string_view host = u.host;
    if (u.host_kind == url::HostKind::Ipv6) host = host.substr(1, host.size() - 2);
    auto a = IpAddress::parse(host);
    return a && guard_refuses(c, *a);
}

// Removes the rows for which drop(row, is_auth_row) holds; the auth's own
// row keeps its mark where it moves.
template <class Drop>
void erase_rows(Exchange& ex, Drop drop) {
    HeaderList kept;
    kept.reserve(ex.rows.size());
    std::optional<std::size_t> auth_row;
    for (std::size_t i = 0; i < ex.rows.size(); ++i) {
        const bool is_auth = ex.auth_row == i;
        if (drop(ex.rows[i], is_auth)) continue;
        if (is_auth) auth_row = kept.size();
        kept.push_back(std::move(ex.rows[i]));
    }
    ex.rows = std::move(kept);
    ex.auth_row = auth_row;
}

bool has_row(const HeaderList& rows, std::string_view name) {
    return std::any_of(rows.begin(), rows.end(), [&](const run::HeaderPair& r) {
        return text::equals_ignoring_ascii_case(r.first, name);
    });
}

// The URL as shown in failure texts: never with user information, which
// may hold a password.
std::string shown_url(const url::Url& u) {
    return u.href_without_credentials();
}

// The URL handed to the engine: credentials travel in a header instead, and
// a fragment is never sent.
std::string wire_url(const url::Url& u) {
    std::string href = u.href_without_credentials();
    if (auto hash = href.find('#'); hash != std::string::npos) href.resize(hash);
    return href;
}

// "user:secret@" taken out of a URL text that did not parse, so that the
// failure text does not show the password.
std::string without_user_info(std::string_view text) {
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return std::string(text);
    const auto authority_start = scheme_end + 3;
    auto authority_end = text.find_first_of("/\\?#", authority_start);
    if (authority_end == std::string_view::npos) authority_end = text.size();
    const auto at = text.substr(authority_start, authority_end - authority_start).rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, authority_start)) + std::string(text.substr(authority_start + at + 1));
}

// "Basic ..." for the user information of a URL.
std::string credentials_header_value(const url::Url& u) {
    return "Basic " +
           text::base64_encode(text::percent_decode(u.username) + ":" + text::percent_decode(u.password));
}

ClientError client_error(ClientErrorKind kind, std::string text, CauseKind cause_kind, std::string cause) {
    ClientError e;
    e.kind = kind;
    e.text = std::move(text);
    e.causes.push_back({cause_kind, std::move(cause)});
    return e;
}

std::string sending_text(const url::Url& u) {
    return "error sending request for url (" + shown_url(u) + ")";
}
std::string redirect_text(const url::Url& u) {
    return "error following redirect for url (" + shown_url(u) + ")";
}

bool is_connect_failure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
        case CURLE_PROXY:
            return true;
        default:
            return false;
    }
}

ClientError transfer_error(const Exchange& ex, const detail::TransferResult& r) {
    const auto code = static_cast<CURLcode>(r.code);
    const url::Url& u = ex.url;
    std::string text =
        r.head_done ? "error reading response body for url (" + shown_url(u) + ")" : sending_text(u);
    if (r.cancelled) {
        return client_error(ClientErrorKind::Request, std::move(text), CauseKind::Plain,
                            std::string(kCancelledCauseText));
    }
    if (!r.read_error.empty())
        return client_error(ClientErrorKind::Request, std::move(text), CauseKind::Plain, r.read_error);
    if (r.out_of_memory)
        return client_error(ClientErrorKind::Request, std::move(text), CauseKind::Plain, kOutOfMemory);
    if (r.body_over_limit && ex.client->body_limit_bytes) {
        return client_error(ClientErrorKind::Request, std::move(text), CauseKind::Plain,
                            body_limit_text(*ex.client->body_limit_bytes));
    }
    std::string detail = r.error_detail.empty() ? std::string(curl_easy_strerror(code)) : r.error_detail;
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return client_error(ClientErrorKind::Timeout, std::move(text), CauseKind::Timeout, std::move(detail));
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        return client_error(ClientErrorKind::Connect, std::move(text), CauseKind::CertificateRejected,
                            "invalid peer certificate: " + detail);
    }
    if (is_connect_failure(code)) {
        return client_error(ClientErrorKind::Connect, std::move(text), CauseKind::Plain, std::move(detail));
    }
    return client_error(ClientErrorKind::Request, std::move(text), CauseKind::Plain, std::move(detail));
}

// Fails the exchange with what the client reported.
void fail_exchange(const ExchangePtr& ex, const ClientError& error) {
    ex->finish(fail(classify_send_error(error)));
}

std::optional<ClientError> check_rows(const url::Url& u, const HeaderList& rows) {
    for (const auto& [name, value] : rows) {
        if (!is_token(name)) {
            return client_error(ClientErrorKind::Request,
                                "error building request for url (" + shown_url(u) + ")", CauseKind::Plain,
                                invalid_header_name_text());
        }
        if (!is_valid_header_value(value)) {
            return client_error(ClientErrorKind::Request,
                                "error building request for url (" + shown_url(u) + ")", CauseKind::Plain,
                                invalid_header_value_text(name));
        }
    }
    return std::nullopt;
}

std::vector<std::string> header_lines(const Exchange& ex) {
    const HeaderList& rows = ex.rows;
    std::vector<std::string> lines;
    lines.reserve(rows.size() + 10);
    for (const auto& [name, value] : rows) {
        const bool blank =
            std::all_of(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\t'; });
        // "name;" is the engine's form of an empty value; "name:" alone
        // would remove the header instead.
        lines.push_back(blank ? text::to_lower_ascii(name) + ";" : text::to_lower_ascii(name) + ": " + value);
    }
    if (ex.client->send_user_agent && !has_row(rows, "user-agent"))
        lines.push_back("user-agent: " + std::string(kUserAgent));
    if (!has_row(rows, "accept")) lines.emplace_back("accept: */*");
    if (!has_row(rows, "accept-encoding")) lines.emplace_back("accept-encoding: gzip,deflate,br");
    if (ex.client->keep_cookies && !has_row(rows, "cookie")) {
        std::string cookies = ex.client->jar->cookie_header(ex.url);
        if (!cookies.empty()) lines.push_back("cookie: " + cookies);
    }
    if (ex.url.has_credentials() && !has_row(rows, "authorization"))
        lines.push_back("authorization: " + credentials_header_value(ex.url));
    if (!has_row(rows, "content-length")) {
        if (ex.bytes) {
            lines.push_back("content-length: " + std::to_string(ex.bytes->size()));
        } else if (ex.form) {
            lines.push_back("content-length: " + std::to_string(ex.form->content_length()));
        }
    }
    // The engine would otherwise add a form Content-Type to every body and
    // an Expect: 100-continue to large ones, neither of which was asked for.
    if (!has_row(rows, "content-type")) lines.emplace_back("Content-Type:");
    if (!has_row(rows, "expect")) lines.emplace_back("Expect:");
    return lines;
}

run::HttpResponse capture(const Exchange& ex, detail::TransferResult&& r) {
    run::HttpResponse out;
    out.status = static_cast<std::uint16_t>(r.status);
    out.status_text = std::string(reason_phrase(out.status));
    HeaderList captured;
    captured.reserve(r.headers.size());
    for (const auto& [name, value] : r.headers)
        captured.push_back(header_pair(name, value));
    // Values of one name stay together, names (as captured) in order of
    // first appearance.
    std::unordered_map<std::string_view, std::size_t> group_of;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < captured.size(); ++i) {
        auto [it, fresh] = group_of.try_emplace(captured[i].first, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    out.headers.reserve(captured.size());
    for (const std::vector<std::size_t>& group : groups) {
        for (std::size_t i : group)
            out.headers.push_back(std::move(captured[i]));
    }
    out.body = std::move(r.body);
    out.size_bytes = out.body.size();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ex.start).count();
    out.time_ms = elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
    return out;
}

// Whether a redirect to `target` may be followed after `followed` others.
// With the guard on, a private literal is refused before the count, so that
// an 11th redirect to one still reads as refused; a host name is checked
// when its connection is resolved.
// A GET or HEAD without a body moving from http to https on the same host:
// nothing is repeated that the first request did not already send there.
bool is_plain_upgrade(const Exchange& ex, const url::Url& target) {
    return ex.url.scheme == "http" && target.scheme == "https" && target.host == ex.url.host &&
           (ex.method == "GET" || ex.method == "HEAD") && !ex.bytes && !ex.form;
}

std::optional<ClientError> redirect_policy(const ClientCore& c, const Exchange& ex, const url::Url& target,
                                           long status) {
    const int followed = ex.redirects;
    if (guard_refuses_literal(c, target)) {
        return client_error(ClientErrorKind::Request, redirect_text(target), CauseKind::BlockedAddress,
                            std::string(kBlockedAddressCauseText));
    }
    if (followed >= kMaxRedirects) {
        return client_error(ClientErrorKind::Request, redirect_text(target), CauseKind::Plain,
                            "too many redirects");
    }
    if (target.scheme != "http" && target.scheme != "https") {
        return client_error(ClientErrorKind::Request, redirect_text(target), CauseKind::Plain,
                            "URL scheme is not allowed");
    }
    if (!c.repeat_requests_across_origins && !redirect_drops_body(status) &&
        target.origin() != ex.url.origin() && !is_plain_upgrade(ex, target)) {
        return client_error(ClientErrorKind::Request, redirect_text(target), CauseKind::Plain,
                            "a redirect to another origin would repeat the request there");
    }
    return std::nullopt;
}

void follow_redirect(const ExchangePtr& ex, long status, url::Url target) {
    if (auto refused = redirect_policy(*ex->client, *ex, target, status))
        return fail_exchange(ex, *refused);
    ++ex->redirects;
    if (redirect_drops_body(status)) {
        ex->bytes.reset();
        ex->form.reset();
        erase_rows(*ex, [](const run::HeaderPair& row, bool) { return is_body_header(row.first); });
    }
    ex->method = redirected_method(status, ex->method);
    if (target.origin() != ex->url.origin()) {
        erase_rows(*ex, [](const run::HeaderPair& row, bool is_auth) {
            return is_auth || is_credential_header(row.first);
        });
    }
    ex->url = std::move(target);
    send_hop(ex, {});
}

void finish_transfer(const ExchangePtr& ex, detail::TransferResult r) {
    const ClientCore& c = *ex->client;
    if (r.socket_refused && ex->guard_refused_socket) {
        return fail_exchange(
            ex, client_error(ClientErrorKind::Connect, sending_text(ex->url), CauseKind::BlockedAddress,
                             std::string(kBlockedAddressCauseText)));
    }
    const bool ended_on_purpose = r.stopped && !r.body_over_limit && r.code == CURLE_WRITE_ERROR;
    if (r.code != CURLE_OK && !ended_on_purpose) {
        ExecutorError error = classify_send_error(transfer_error(*ex, r));
        // The head of a redirect on its way to being followed is no answer.
        if (r.head_done && !ex->redirect_target) {
            error.head_status = static_cast<std::uint16_t>(r.status);
            error.body_over_limit = r.body_over_limit;
            if (r.body_over_limit) error.declared_length = r.declared_length;
        }
        error.out_of_memory = r.out_of_memory;
        return ex->finish(fail(std::move(error)));
    }
    if (c.keep_cookies) {
        for (const auto& [name, value] : r.headers) {
            if (name == "set-cookie") c.jar->store(ex->url, value);
        }
    }
    if (ex->redirect_target) {
        url::Url target = std::move(*ex->redirect_target);
        ex->redirect_target.reset();
        return follow_redirect(ex, r.status, std::move(target));
    }
    ex->finish(capture(*ex, std::move(r)));
}

void on_transfer_done(const ExchangePtr& ex, detail::TransferResult r) {
    try {
        finish_transfer(ex, std::move(r));
    } catch (const std::bad_alloc&) {
        // Ends the exchange unless its answer was already on its way.
        ExecutorError error = classify_send_error(
            client_error(ClientErrorKind::Request, "error reading response body for url (" + shown_url(ex->url) + ")",
                         CauseKind::Plain, kOutOfMemory));
        error.out_of_memory = true;
        ex->finish(fail(std::move(error)));
    }
}

detail::BodyUse on_head(Exchange& ex, const detail::TransferResult& head) {
    ex.redirect_target.reset();
    if (!ex.client->follow_redirects || !is_followed_redirect(head.status)) return detail::BodyUse::Keep;
    for (const auto& [name, value] : head.headers) {
        if (name != "location") continue;
        auto target = url::parse_url(text::utf8_lossy(value), ex.url);
        // A Location that does not parse leaves the redirect response as the
        // answer.
        if (!target.ok()) return detail::BodyUse::Keep;
        ex.redirect_target = std::move(target).value();
        return detail::BodyUse::Discard;
    }
    return detail::BodyUse::Keep;
}

bool allow_socket(Exchange& ex, const sockaddr* address) {
    const ClientCore& c = *ex.client;
    auto ip = IpAddress::from_sockaddr(address);
    // Second line behind the resolver: whatever address the engine ends up
    // with, a private one is never connected to.
    if ((!ip && c.block_private_addresses) || (ip && guard_refuses(c, *ip))) {
        ex.guard_refused_socket = true;
        return false;
    }
    return !ip || !c.testing.on_connect || c.testing.on_connect(*ip);
}

ClientError cancelled_error(const url::Url& u) {
    return client_error(ClientErrorKind::Request, sending_text(u), CauseKind::Plain,
                        std::string(kCancelledCauseText));
}

ClientError timed_out_error(const url::Url& u) {
    return client_error(ClientErrorKind::Timeout, sending_text(u), CauseKind::Timeout, "operation timed out");
}

void send_hop(const ExchangePtr& ex, std::vector<std::string> resolve) {
    const ClientCore& c = *ex->client;
    // Every hop starts here, after a name lookup or a redirect too: one
    // cancelled meanwhile opens no connection.
    if (ex->cancelled()) return fail_exchange(ex, cancelled_error(ex->url));
    if (ex->url.scheme != "http" && ex->url.scheme != "https") {
        return fail_exchange(ex, client_error(ClientErrorKind::Request, sending_text(ex->url),
                                              CauseKind::Plain, "URL scheme is not allowed"));
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(*ex->deadline - Clock::now()).count();
    if (remaining <= 0) return fail_exchange(ex, timed_out_error(ex->url));
    const bool pin = c.block_private_addresses || c.testing.resolver;
    if (pin && ex->url.host_kind == url::HostKind::Domain && resolve.empty()) {
        NameResolver resolver = c.testing.resolver ? c.testing.resolver : NameResolver(system_resolve);
        const bool guard = c.block_private_addresses;
        // The job hands its exchange on rather than keeping a copy: the pool
        // thread must never drop the last reference to the engine.
        const bool queued = c.engine->post_blocking([ex, resolver, guard]() mutable {
            Result<std::vector<IpAddress>, ResolveFailure> found = fail(ResolveFailure{});
            if (guard) {
                const ClientCore* core = ex->client.get();
                found = check_private_addresses(
                    ex->url.host, resolver, [core](const IpAddress& a) { return guard_refuses(*core, a); });
            } else if (auto plain = resolver(ex->url.host); plain.ok()) {
                found = std::move(plain).value();
            } else {
                found =
                    fail(ResolveFailure{false, "failed to resolve `" + ex->url.host + "`: " + plain.error()});
            }
            detail::CurlEngine* engine = ex->client->engine.get();
            engine->post([ex = std::move(ex), found = std::move(found)]() mutable {
                if (!found.ok()) {
                    const auto kind = found.error().blocked ? CauseKind::BlockedAddress : CauseKind::Plain;
                    return fail_exchange(ex, client_error(ClientErrorKind::Connect, sending_text(ex->url),
                                                          kind, found.error().text));
                }
                std::string entry =
                    "+" + ex->url.host + ":" + std::to_string(ex->url.port_or_default()) + ":";
                bool first = true;
                for (const IpAddress& a : found.value()) {
                    if (!first) entry += ",";
                    first = false;
                    entry += a.v6 ? "[" + a.text() + "]" : a.text();
                }
                send_hop(ex, {std::move(entry)});
            });
        });
        if (!queued) {
            fail_exchange(ex, client_error(ClientErrorKind::Connect, sending_text(ex->url), CauseKind::Plain,
                                           "background task failed"));
        }
        return;
    }

    detail::TransferRequest rq;
    rq.method = ex->method;
    rq.url = wire_url(ex->url);
    rq.header_lines = header_lines(*ex);
    rq.bytes = ex->bytes;
    rq.form = ex->form;
    rq.verify_tls = c.verify_tls;
    rq.ca_file = c.testing.ca_file;
    rq.no_proxy = c.block_private_addresses;
    rq.resolve = std::move(resolve);
    rq.timeout_ms = static_cast<long>(std::min<long long>(remaining, 0x7fffffff));
    rq.connect_timeout_ms =
        c.connect_timeout_ms ? static_cast<long>(std::min<std::uint64_t>(*c.connect_timeout_ms, 0x7fffffff))
                             : rq.timeout_ms;
    rq.max_idle_seconds = static_cast<long>(std::min<std::uint64_t>(c.pool_idle_timeout_ms / 1000, 0x7fffffff));
    rq.fresh_connection = c.fresh_connections_for_writes && ex->method != "GET" && ex->method != "HEAD";
    rq.body_limit = c.body_limit_bytes;
    rq.group = ex->group.get();
    if (c.block_private_addresses || c.testing.on_connect) {
        // The exchange outlives its transfer: the completion holds it.
        Exchange* raw = ex.get();
        rq.allow_socket = [raw](const sockaddr* a) { return allow_socket(*raw, a); };
    }
    c.engine->start_transfer(
        std::move(rq), ex->max_body_bytes,
        [ex](const detail::TransferResult& head) { return on_head(*ex, head); },
        [ex](detail::TransferResult r) { on_transfer_done(ex, std::move(r)); });
}

// On the I/O thread: the exchange, its body ready, begins.
void begin(const ExchangePtr& ex) {
    if (auto bad = check_rows(ex->url, ex->rows)) return fail_exchange(ex, *bad);
    ex->start = Clock::now();
    if (!ex->deadline) ex->deadline = ex->start + std::chrono::milliseconds(ex->client->timeout_ms);
    send_hop(ex, {});
}

void launch(ExchangePtr ex) {
    detail::CurlEngine* engine = ex->client->engine.get();
    engine->post([ex = std::move(ex)] { begin(ex); });
}

// On the I/O thread, before the files are opened: the exchange ends at its
// deadline or its group's cancelling, whether or not the opening returns.
void await_files(const ExchangePtr& ex) {
    if (ex->cancelled()) return fail_exchange(ex, cancelled_error(ex->url));
    ex->files_wait = ex->client->engine->start_wait(*ex->deadline, ex->group.get(), [ex](bool cancelled) {
        ex->files_wait.reset();
        fail_exchange(ex, cancelled ? cancelled_error(ex->url) : timed_out_error(ex->url));
    });
}

// On the I/O thread: the files opened, or failed to, in time or too late.
void files_opened(const ExchangePtr& ex, Result<std::shared_ptr<MultipartForm>, ExecutorError> form) {
    if (!ex->files_wait) return;
    ex->client->engine->end_wait(*ex->files_wait);
    ex->files_wait.reset();
    if (!form.ok()) return ex->finish(fail(std::move(form).error()));
    ex->form = std::move(form).value();
    ex->rows.emplace_back("content-type", ex->form->content_type());
    begin(ex);
}

// Opens the files on a thread of the exchange's own, which then reads them
// as the body goes out: a file that never answers holds that thread and
// nothing else, and the exchange's time limit runs from here.
void open_files(const ExchangePtr& ex, std::vector<run::MultipartField> fields,
                const run::MultipartFile& first) {
    const ClientCore& c = *ex->client;
    auto files = FileThread::start();
    if (!files) return ex->finish(fail(ExecutorError::file(first.key, first.src, "background task failed")));
    ex->deadline = Clock::now() + std::chrono::milliseconds(c.timeout_ms);
    // Posted before the opening starts, so that its answer finds the wait.
    c.engine->post([ex] { await_files(ex); });
    // The wait holds the exchange: an opening that returns after the
    // exchange ended holds neither it nor the engine.
    files->post([waiting = std::weak_ptr<Exchange>(ex), fields = std::move(fields),
                 access = FileAccess{files, c.testing.before_file_call}]() mutable {
        auto form = build_multipart_form(fields, false, std::move(access));
        ExchangePtr opened = waiting.lock();
        if (!opened) return;
        detail::CurlEngine* engine = opened->client->engine.get();
        engine->post([opened = std::move(opened), form = std::move(form)]() mutable {
            files_opened(opened, std::move(form));
        });
    });
}

const run::MultipartFile* first_file(const std::vector<run::MultipartField>& fields) {
    for (const auto& f : fields) {
        if (const auto* file = std::get_if<run::MultipartFile>(&f)) return file;
    }
    return nullptr;
}

// One client: redirect limit and guard, total time-out, certificate
// verification, and the engine and cookie store it shares with its sibling.
HttpClient build_http_client(const ExecutorOptions& options, std::shared_ptr<detail::CurlEngine> engine,
                             std::shared_ptr<CookieJar> jar) {
    auto core = std::make_shared<ClientCore>();
    core->engine = std::move(engine);
    core->jar = std::move(jar);
    core->timeout_ms = options.timeout_ms;
    core->follow_redirects = options.follow_redirects;
    core->verify_tls = options.verify_tls;
    core->block_private_addresses = options.block_private_addresses;
    core->send_user_agent = options.send_user_agent;
    core->keep_cookies = options.keep_cookies;
    core->connect_timeout_ms = options.connect_timeout_ms;
    core->pool_idle_timeout_ms = options.pool_idle_timeout_ms;
    core->repeat_requests_across_origins = options.repeat_requests_across_origins;
    core->body_limit_bytes = options.body_limit_bytes;
    core->fresh_connections_for_writes = options.fresh_connections_for_writes;
    core->testing = options.testing;
    return HttpClient(std::move(core));
}

}  // namespace

void HttpExecutor::cancel(const ExchangeGroup& group) const {
    group.state()->cancelled.store(true, std::memory_order_release);
    // After the flag: a hop starting from now on sees it, and one already
    // started is on the I/O thread before this sweep gets there.
    detail::CurlEngine* swept = nullptr;
    for (const HttpClient* c : {&client, &insecure_client}) {
        if (!c->core() || c->core()->engine.get() == swept) continue;
        swept = c->core()->engine.get();
        swept->cancel_transfers(group.state().get());
    }
}

HttpExecutor with_time_limit(const HttpExecutor& executor, std::uint64_t timeout_ms) {
    HttpExecutor out = executor;
    for (HttpClient* c : {&out.client, &out.insecure_client}) {
        if (!c->core()) continue;
        auto core = std::make_shared<ClientCore>(*c->core());
        core->timeout_ms = timeout_ms;
        if (core->connect_timeout_ms)
            core->connect_timeout_ms = std::min(*core->connect_timeout_ms, timeout_ms);
        *c = HttpClient(std::move(core));
    }
    return out;
}

void HttpExecutor::execute(run::PreparedRequest request, bool verify_tls, ExecuteCallback done,
                           const ExchangeGroup* group) const {
    const HttpClient& chosen = verify_tls ? client : insecure_client;
    if (!chosen.core()) {
        return done(fail(ExecutorError::request("the HTTP client was never built")));
    }
    if (!is_token(request.method))
        return done(fail(ExecutorError::invalid_method(std::move(request.method))));
    auto parsed = url::parse_url(request.url);
    if (!parsed.ok()) {
        return done(fail(ExecutorError::invalid_url(without_user_info(request.url) + ": " +
                                                    std::string(url::url_error_text(parsed.error())))));
    }
    if (block_private_addresses && guard_refuses_literal(*chosen.core(), parsed.value())) {
        return done(fail(ExecutorError::blocked_address()));
    }
    const bool has_content_type = std::any_of(request.headers.begin(), request.headers.end(),
                                              [](const auto& h) { return is_content_type_name(h.first); });

    auto ex = std::make_shared<Exchange>();
    ex->client = chosen.core();
    ex->max_body_bytes = max_body_bytes;
    ex->method = std::move(request.method);
    ex->url = std::move(parsed).value();
    ex->rows = std::move(request.headers);
    if (request.auth_header && *request.auth_header < ex->rows.size()) ex->auth_row = request.auth_header;
    ex->done = std::move(done);
    if (group != nullptr) ex->group = group->state();
    // As a row, the header follows the request's own rows through redirects:
    // kept on the same origin, dropped with them when the origin changes.
    if (ex->url.has_credentials() && !has_row(ex->rows, "authorization"))
        ex->rows.emplace_back("Authorization", credentials_header_value(ex->url));

    if (auto* multipart = std::get_if<run::MultipartBody>(&request.body)) {
        // The engine's own boundary must stand alone.
        erase_rows(*ex, [](const run::HeaderPair& row, bool) { return is_content_type_name(row.first); });
        const run::MultipartFile* file = first_file(multipart->fields);
        if (file == nullptr || refuse_local_files) {
            auto form = build_multipart_form(multipart->fields, refuse_local_files);
            if (!form.ok()) return ex->finish(fail(std::move(form).error()));
            ex->form = std::move(form).value();
            ex->rows.emplace_back("content-type", ex->form->content_type());
            return launch(ex);
        }
        const run::MultipartFile first = *file;
        return open_files(ex, std::move(multipart->fields), first);
    }
    if (auto* bytes = std::get_if<run::BytesBody>(&request.body)) {
        if (bytes->content_type && !has_content_type)
            ex->rows.emplace_back("Content-Type", *bytes->content_type);
        ex->bytes = std::make_shared<const std::string>(std::move(bytes->content));
    } else if (auto* form = std::get_if<run::FormBody>(&request.body)) {
        if (!has_content_type) ex->rows.emplace_back("content-type", "application/x-www-form-urlencoded");
        ex->bytes = std::make_shared<const std::string>(text::form_serialize(form->fields));
    }
    launch(ex);
}

std::future<ExecuteResult> HttpExecutor::execute(run::PreparedRequest request, bool verify_tls) const {
    auto promise = std::make_shared<std::promise<ExecuteResult>>();
    auto future = promise->get_future();
    execute(std::move(request), verify_tls, [promise](ExecuteResult r) { promise->set_value(std::move(r)); });
    return future;
}

std::string body_limit_text(std::uint64_t limit) {
    return "response body larger than the limit of " + text::byte_size_text(limit);
}

Result<HttpExecutor, ExecutorError> build_http_clients(ExecutorOptions options) {
    auto engine = detail::CurlEngine::start(std::move(options.blocking_pool));
    if (!engine.ok()) {
        return fail(
            ExecutorError::client(error_chain_text(ClientError{ClientErrorKind::Request,
                                                               "error building the HTTP client",
                                                               {{CauseKind::Plain, engine.error()}}})));
    }
    auto jar = std::make_shared<CookieJar>();
    ExecutorOptions insecure = options;
    insecure.verify_tls = false;
    HttpExecutor out;
    out.max_body_bytes = options.max_body_bytes;
    out.client = build_http_client(options, engine.value(), jar);
    out.insecure_client = build_http_client(insecure, engine.value(), jar);
    out.block_private_addresses = options.block_private_addresses;
    out.refuse_local_files = options.refuse_local_files;
    return out;
}

}  // namespace quorvane::http
