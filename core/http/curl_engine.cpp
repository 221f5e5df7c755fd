#include "core/http/curl_engine.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include "core/base/large_buffer.h"
#include "core/http/header_check.h"
#include "core/text/unicode.h"

namespace quorvane::http::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Idle connections are probed while they wait.
constexpr long kKeepAliveSeconds = 15;
// Enough pooled connections for many hosts without holding sockets forever.
constexpr long kMaxPooledConnections = 64;

struct Transfer {
    CurlEngine::Loop* loop = nullptr;
    CURL* easy = nullptr;
    TransferRequest request;
    std::optional<std::uint64_t> body_cut;
    std::function<BodyUse(const TransferResult&)> on_head;
    std::function<void(TransferResult)> done;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    std::optional<MultipartForm::Reader> reader;
    // The request body waits for a file's next piece.
    bool send_paused = false;
    // Told apart from a later transfer at the same address, for a wake
    // that comes after this one ended.
    std::uint64_t serial = 0;
    BodyUse body_use = BodyUse::Keep;
    // A HEAD sent with a body goes out as a custom method, which the engine
    // does not know to answer without a body: the head then ends the transfer.
    bool head_with_body = false;
    std::optional<std::uint64_t> declared_body;  // until the body's first bytes
    TransferResult result;
    char error_buffer[CURL_ERROR_SIZE] = {};
    // Faulting the room for a large declared body in, a window ahead of
    // what has arrived; it goes before the body's storage can (declared
    // after it, and reset before the storage grows or is released).
    std::optional<Prefault> prefault;

    ~Transfer() {
        curl_slist_free_all(headers);
        curl_slist_free_all(resolve);
    }
};

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// The engine's C frames must never be unwound: an allocation that fails in
// a callback ends the transfer instead (returning 0 makes the engine stop
// with a write error), and the partial response is released at once.
template <size_t (*Callback)(char*, size_t, size_t, void*)>
size_t without_throwing(char* data, size_t size, size_t count, void* user) {
    try {
        return Callback(data, size, count, user);
    } catch (const std::bad_alloc&) {
        auto* t = static_cast<Transfer*>(user);
        t->result.out_of_memory = true;
        t->prefault.reset();
        std::string().swap(t->result.body);
        run::HeaderList().swap(t->result.headers);
        return 0;
    }
}

// The body length the final head declares, if it declares one.
std::optional<std::uint64_t> declared_length(const run::HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (name != "content-length") continue;
        if (value.empty()) return std::nullopt;
        std::uint64_t declared = 0;
        for (char c : value) {
            if (c < '0' || c > '9' || declared > (UINT64_MAX - 9) / 10) return std::nullopt;
            declared = declared * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return declared;
    }
    return std::nullopt;
}

// Ends a kept body that passed the request's limit: nothing of it is held.
// Returning 0 from the engine's callback ends the transfer.
size_t refuse_body(Transfer& t) {
    t.result.body_over_limit = true;
    t.prefault.reset();
    std::string().swap(t.result.body);
    return 0;
}

// A declared length past the limit is more than will be accepted on the
// wire, unless the cut ends the body first.
bool declared_past_limit(const Transfer& t) {
    const std::optional<std::uint64_t>& limit = t.request.body_limit;
    return limit && *t.declared_body > *limit && !(t.body_cut && *t.body_cut <= *limit);
}

// The body's bytes as received, before any content coding is undone.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->body_use != BodyUse::Keep || !t->result.head_done || t->result.stopped ||
        t->result.body_over_limit) {
        return 0;
    }
    if (static_cast<std::uint64_t>(received) <= *t->request.body_limit) return 0;
    refuse_body(*t);
    return 1;
}

// Room for the declared body, made when its first bytes arrive, so that a
// large one is received into one allocation instead of being copied at
// every doubling (which also holds the old and the new copy at once). A
// coded body is larger than declared and grows from there. Room that cannot
// be made is no failure: the body then grows as it arrives, and fails only
// if it does not fit. The room is faulted in only a window ahead of what
// has arrived: a declared length is the peer's word, not bytes.
void reserve_declared_body(Transfer& t) {
    std::uint64_t room = *t.declared_body;
    t.declared_body.reset();
    if (t.body_cut) room = std::min(room, *t.body_cut);
    if (room > t.result.body.max_size()) return;
    // The room for its Base64 answer too, where that can be had.
    for (const std::size_t bytes :
         {large_body_room(static_cast<std::size_t>(room)), static_cast<std::size_t>(room)}) {
        try {
            t.result.body.reserve(bytes);
            break;
        } catch (const std::exception&) {
            if (bytes == room) return;
        }
    }
    advise_large_buffer(t.result.body.data(), t.result.body.capacity());
    t.prefault.emplace(t.result.body.data(), static_cast<std::size_t>(room), Prefault::kWindow);
}

// Room for `length` more bytes of a large kept body. Growing copies what is
// there into fresh memory and holds both copies until the copy is done: by
// doubling, a body on its way to a limit of a gibibyte may copy nearly a
// gibibyte, and then holds two. Where the limit or the cut bounds the body,
// the room for all of it (and its Base64 answer, as for a declared length)
// is taken at once instead, while the body is still small: a single copy of
// a few megabytes, and room not written is address space, not memory. Room
// that cannot be had that way (or a body without a bound) doubles.
void grow_large_body(Transfer& t, std::size_t length) {
    std::string& body = t.result.body;
    const std::size_t needed = body.size() + length;
    std::optional<std::uint64_t> bound = t.request.body_limit;
    if (t.body_cut && (!bound || *t.body_cut < *bound)) bound = t.body_cut;
    if (bound && *bound >= needed && *bound <= body.max_size()) {
        const auto whole = static_cast<std::size_t>(*bound);
        for (const std::size_t bytes : {large_body_room(whole), whole}) {
            try {
                reserve_large(body, bytes);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    reserve_large(body, std::max(body.capacity() * 2, needed));
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    TransferResult& r = t->result;
    if (line.substr(0, 5) == "HTTP/") {
        // A new response head: an interim 1xx or a proxy's answer is
        // replaced by whatever comes after it.
        r.headers.clear();
        r.head_done = false;
        const auto space = line.find(' ');
        r.status = 0;
        if (space != std::string_view::npos) {
            for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
                r.status = r.status * 10 + (line[i] - '0');
            }
        }
        return length;
    }
    if (r.head_done) return length;  // trailers are not part of the response
    if (line.empty()) {
        if (r.status < 200) return length;
        r.head_done = true;
        t->body_use = t->on_head ? t->on_head(r) : BodyUse::Keep;
        if (t->head_with_body || t->body_use == BodyUse::Stop ||
            (t->body_use == BodyUse::Keep && t->body_cut == 0u)) {
            r.stopped = true;
            return 0;
        }
        r.declared_length = declared_length(r.headers);
        if (t->body_use == BodyUse::Keep) t->declared_body = r.declared_length;
        return length;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !r.headers.empty()) {
        auto& value = r.headers.back().second;
        value += ' ';
        value += trim_ows(line);
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    r.headers.emplace_back(text::to_lower_ascii(trim_ows(line.substr(0, colon))),
                           std::string(trim_ows(line.substr(colon + 1))));
    return length;
}

size_t on_body_data(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (t->body_use != BodyUse::Keep) return length;
    if (t->declared_body) {
        if (declared_past_limit(*t)) return refuse_body(*t);
        reserve_declared_body(*t);
    }
    std::string& body = t->result.body;
    if (t->prefault && body.size() + length > body.capacity()) t->prefault.reset();
    if (t->body_cut) {
        const std::uint64_t room = *t->body_cut - body.size();
        if (length >= room) {
            body.append(data, static_cast<size_t>(room));
            t->result.stopped = true;
            return 0;
        }
    }
    const std::optional<std::uint64_t>& limit = t->request.body_limit;
    if (limit && length > *limit - body.size()) return refuse_body(*t);
    if (body.size() + length > body.capacity() && body.size() >= kLargeBufferBytes)
        grow_large_body(*t, length);
    body.append(data, length);
    if (t->prefault) t->prefault->filled(body.size());
    return length;
}

size_t on_body_read(char* out, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    auto got = t->reader->read(out, size * count);
    if (!got.ok()) {
        t->result.read_error = got.error();
        return CURL_READFUNC_ABORT;
    }
    // The transfer's own time-out still runs while it waits.
    if (got.value() == MultipartForm::Reader::kWait) {
        t->send_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    return got.value();
}

curl_socket_t on_open_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN && t->request.allow_socket &&
        !t->request.allow_socket(&address->addr)) {
        t->result.socket_refused = true;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Options that fail to apply mean a broken libcurl build; the transfer then
// fails with that option's error instead of going out half-configured.
struct OptionSetter {
    CURL* easy;
    CURLcode first = CURLE_OK;
    template <class V>
    void operator()(CURLoption option, V value) {
        const CURLcode rc = curl_easy_setopt(easy, option, value);
        if (first == CURLE_OK && rc != CURLE_OK) first = rc;
    }
};

}  // namespace

// A hint to the processor that this thread is waiting in a loop.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

struct CurlEngine::Loop : std::enable_shared_from_this<CurlEngine::Loop> {
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    std::thread::id thread_id;
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    // Set with each post, cleared as the loop takes the queue: read without
    // the lock by the loop while it waits a moment for more work.
    std::atomic<bool> queued{false};
    // The I/O thread's own: whether its last waits for more work paid.
    bool waiting_pays = true;
    bool stop = false;
    std::unordered_set<Transfer*> active;
    std::uint64_t next_serial = 0;
    std::vector<CURL*> idle_handles;
    // Waits for something other than a transfer, each ended by its deadline
    // or by its group's cancelling, by id.
    struct Wait {
        Clock::time_point deadline;
        const void* group = nullptr;
        std::function<void(bool cancelled)> ended;
    };
    std::map<std::uint64_t, Wait> waits;
    std::uint64_t next_wait = 0;

    ~Loop() {
        for (Transfer* t : active) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            delete t;
        }
        for (CURL* easy : idle_handles)
            curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (share) curl_share_cleanup(share);
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(task));
            queued.store(true, std::memory_order_release);
        }
        curl_multi_wakeup(multi);
    }

    void request_stop() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        curl_multi_wakeup(multi);
    }

    CURL* take_handle() {
        if (idle_handles.empty()) return curl_easy_init();
        CURL* easy = idle_handles.back();
        idle_handles.pop_back();
        curl_easy_reset(easy);
        return easy;
    }

    void finish(Transfer* t, CURLcode code) {
        curl_multi_remove_handle(multi, t->easy);
        active.erase(t);
        t->result.code = code;
        if (code != CURLE_OK) t->result.error_detail = t->error_buffer;
        idle_handles.push_back(t->easy);
        auto done = std::move(t->done);
        TransferResult result = std::move(t->result);
        delete t;
        done(std::move(result));
    }

    void fail_now(std::unique_ptr<Transfer> t, CURLcode code) {
        TransferResult result = std::move(t->result);
        result.code = code;
        if (t->easy) idle_handles.push_back(t->easy);
        auto done = std::move(t->done);
        t.reset();
        done(std::move(result));
    }

    // Up to kAwaitWork, whether work has been posted.
    bool await_more_work() const {
        const auto until = std::chrono::steady_clock::now() + kAwaitWork;
        do {
            if (queued.load(std::memory_order_acquire)) return true;
            for (int i = 0; i < 32; ++i)
                spin_pause();
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    static constexpr std::chrono::microseconds kAwaitWork{100};

    // Removing a transfer that has not ended closes its connection.
    void cancel(const void* group) {
        std::vector<Transfer*> ended;
        for (Transfer* t : active) {
            if (t->request.group == group) ended.push_back(t);
        }
        for (Transfer* t : ended) {
            t->result.cancelled = true;
            finish(t, CURLE_ABORTED_BY_CALLBACK);
        }
        end_waits([group](const Wait& w) { return w.group == group; }, true);
    }

    // Ends, in the order they began, the waits for which `due` holds.
    template <class Due>
    void end_waits(Due due, bool cancelled) {
        std::vector<std::uint64_t> ids;
        for (const auto& [id, w] : waits) {
            if (due(w)) ids.push_back(id);
        }
        for (std::uint64_t id : ids) {
            auto found = waits.find(id);
            if (found == waits.end()) continue;  // withdrawn by a wait ended before it
            auto ended = std::move(found->second.ended);
            waits.erase(found);
            try {
                ended(cancelled);
            } catch (...) {
            }
        }
    }

    // How long the loop may sleep: until the next deadline of a wait, and
    // never past a second.
    int sleep_ms() const {
        auto until = std::chrono::milliseconds(1000);
        const auto now = Clock::now();
        for (const auto& [id, w] : waits) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(w.deadline - now);
            until = std::max(std::chrono::milliseconds(0), std::min(until, left));
        }
        return static_cast<int>(until.count());
    }

    // The transfer's body may go on: a piece of its file is in.
    void resume(Transfer* t, std::uint64_t serial) {
        if (!active.contains(t) || t->serial != serial || !t->send_paused) return;
        t->send_paused = false;
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }

    // What a transfer's body reader calls, from the file thread, once the
    // piece it waits for is in; harmless after the transfer has ended, or
    // the engine.
    std::function<void()> waker(Transfer& t) {
        return [self = weak_from_this(), t = &t, serial = t.serial] {
            if (auto loop = self.lock()) {
                Loop* raw = loop.get();
                raw->post([raw, t, serial] { raw->resume(t, serial); });
            }
        };
    }

    void start(std::unique_ptr<Transfer> t);
    void run();
};

namespace {

// The engine rewinds only to the start (to resend after a reused connection
// turned out dead).
int seek_body(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset != 0 || !t->request.form) return CURL_SEEKFUNC_CANTSEEK;
    t->reader.emplace(t->request.form, t->loop->waker(*t));
    t->send_paused = false;
    return CURL_SEEKFUNC_OK;
}

}  // namespace

void CurlEngine::Loop::start(std::unique_ptr<Transfer> t) {
    t->serial = next_serial++;
    t->loop = this;
    t->easy = take_handle();
    if (!t->easy) return fail_now(std::move(t), CURLE_OUT_OF_MEMORY);
    const TransferRequest& rq = t->request;
    OptionSetter set{t->easy};
    set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
    set(CURLOPT_URL, rq.url.c_str());
    // file:, ftp: and the rest are never reached, whatever a URL or a
    // redirect says.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // The URL parser above has already removed dot segments.
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    set(CURLOPT_ACCEPT_ENCODING, "gzip,deflate,br");
    set(CURLOPT_TIMEOUT_MS, rq.timeout_ms);
    set(CURLOPT_CONNECTTIMEOUT_MS, std::min(rq.connect_timeout_ms, rq.timeout_ms));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    set(CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    set(CURLOPT_MAXAGE_CONN, rq.max_idle_seconds);
    if (rq.fresh_connection) {
        set(CURLOPT_FRESH_CONNECT, 1L);
        set(CURLOPT_FORBID_REUSE, 1L);
    }
    set(CURLOPT_SSL_VERIFYPEER, rq.verify_tls ? 1L : 0L);
    set(CURLOPT_SSL_VERIFYHOST, rq.verify_tls ? 2L : 0L);
    if (!rq.ca_file.empty()) set(CURLOPT_CAINFO, rq.ca_file.c_str());
    if (rq.no_proxy) {
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROXY, "*");
    }
    if (share) set(CURLOPT_SHARE, share);
    // A proxy's CONNECT answer would otherwise pass for the response head.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_ERRORBUFFER, t->error_buffer);
    set(CURLOPT_HEADERFUNCTION, without_throwing<on_header_line>);
    set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
    set(CURLOPT_WRITEFUNCTION, without_throwing<on_body_data>);
    set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
    if (rq.body_limit) {
        set(CURLOPT_XFERINFOFUNCTION, on_progress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(t.get()));
        set(CURLOPT_NOPROGRESS, 0L);
    }
    set(CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(t.get()));
    for (const std::string& line : rq.header_lines)
        t->headers = curl_slist_append(t->headers, line.c_str());
    set(CURLOPT_HTTPHEADER, t->headers);
    for (const std::string& entry : rq.resolve)
        t->resolve = curl_slist_append(t->resolve, entry.c_str());
    if (t->resolve) set(CURLOPT_RESOLVE, t->resolve);

    const bool has_body = rq.bytes || rq.form;
    if (rq.method == "HEAD" && !has_body) {
        set(CURLOPT_NOBODY, 1L);
    } else if (rq.method == "HEAD") {
        t->head_with_body = true;
        set(CURLOPT_CUSTOMREQUEST, rq.method.c_str());
    } else if (rq.method == "GET" && !has_body) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, rq.method.c_str());
    }
    if (rq.bytes) {
        set(CURLOPT_POSTFIELDS, rq.bytes->data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.bytes->size()));
    } else if (rq.form) {
        t->reader.emplace(rq.form, waker(*t));
        set(CURLOPT_POST, 1L);
        set(CURLOPT_READFUNCTION, on_body_read);
        set(CURLOPT_READDATA, static_cast<void*>(t.get()));
        set(CURLOPT_SEEKFUNCTION, seek_body);
        set(CURLOPT_SEEKDATA, static_cast<void*>(t.get()));
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.form->content_length()));
    }
    if (set.first != CURLE_OK) return fail_now(std::move(t), set.first);
    if (curl_multi_add_handle(multi, t->easy) != CURLM_OK) return fail_now(std::move(t), CURLE_FAILED_INIT);
    active.insert(t.release());
}

void CurlEngine::Loop::run() {
    thread_id = std::this_thread::get_id();
    // A write to a connection the peer has closed must fail with EPIPE, not
    // end the process: the TLS layer writes with plain write(). Blocked for
    // this thread only; the signal stays pending and is never delivered.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            tasks.swap(queue);
            queued.store(false, std::memory_order_relaxed);
        }
        for (auto& task : tasks) {
            // An exception must not end the I/O thread and with it every
            // exchange of the process.
            try {
                task();
            } catch (...) {
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        bool finished = false;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            void* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            const CURLcode code = msg->data.result;
            finished = true;
            try {
                finish(static_cast<Transfer*>(priv), code);
            } catch (...) {
            }
        }
        // The last exchange has just ended: the next is often on its way (a
        // run's next request, a caller's next call). A short wait for it on
        // this thread costs less than a sleep in poll and the wake after. It
        // is made only while it pays: a wait that found nothing stops them,
        // and an idle spell that the next exchange ended as soon starts
        // them again, so that calls spaced out (a person's, or a run's with
        // scripts between its requests) cost no waiting at all.
        if (!waits.empty())
            end_waits([now = Clock::now()](const Wait& w) { return w.deadline <= now; }, false);
        const bool idle = finished && active.empty();
        const auto idle_from = std::chrono::steady_clock::now();
        if (idle && waiting_pays) {
            if (await_more_work()) continue;
            waiting_pays = false;
        }
        curl_multi_poll(multi, nullptr, 0, sleep_ms(), nullptr);
        if (idle && !waiting_pays)
            waiting_pays = queued.load(std::memory_order_acquire) &&
                           std::chrono::steady_clock::now() - idle_from < kAwaitWork;
    }
}

struct CurlEngine::Pool {
    boost::asio::thread_pool threads{2};
};

Result<std::shared_ptr<CurlEngine>, std::string> CurlEngine::start(BlockingRunner blocking) {
    if (const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        return fail(std::string(curl_easy_strerror(rc)));
    }
    std::shared_ptr<CurlEngine> engine(new CurlEngine());
    auto loop = std::make_shared<Loop>();
    loop->multi = curl_multi_init();
    if (!loop->multi) return fail(std::string("could not create the transfer engine"));
    curl_multi_setopt(loop->multi, CURLMOPT_MAXCONNECTS, kMaxPooledConnections);
    loop->share = curl_share_init();
    if (loop->share) curl_share_setopt(loop->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (blocking) {
        engine->blocking_ = std::move(blocking);
    } else {
        try {
            engine->pool_ = std::make_unique<Pool>();
        } catch (const std::exception& e) {
            return fail(std::string("could not start the blocking pool: ") + e.what());
        }
    }
    try {
        std::thread io([loop] { loop->run(); });
        // The thread keeps its own reference: when the engine is dropped
        // from a callback on that very thread it is detached, not joined.
        engine->loop_ = loop;
        engine->io_thread_ = std::move(io);
    } catch (const std::exception& e) {
        return fail(std::string("could not start the I/O thread: ") + e.what());
    }
    return engine;
}

CurlEngine::~CurlEngine() {
    if (pool_) {
        if (pool_->threads.get_executor().running_in_this_thread()) {
            // A pool thread cannot join its own pool: let it stop and leave
            // the (idle) pool object behind rather than deadlock.
            pool_->threads.stop();
            static_cast<void>(pool_.release());
        } else {
            pool_->threads.join();
        }
    }
    if (!loop_) return;
    loop_->request_stop();
    if (io_thread_.joinable()) {
        if (io_thread_.get_id() == std::this_thread::get_id()) {
            io_thread_.detach();
        } else {
            io_thread_.join();
        }
    }
}

void CurlEngine::post(std::function<void()> task) {
    loop_->post(std::move(task));
}

bool CurlEngine::post_blocking(std::function<void()> job) {
    if (blocking_) return blocking_(std::move(job));
    try {
        boost::asio::post(pool_->threads, std::move(job));
        return true;
    } catch (...) {
        return false;
    }
}

std::uint64_t CurlEngine::start_wait(std::chrono::steady_clock::time_point deadline, const void* group,
                                     std::function<void(bool cancelled)> ended) {
    const std::uint64_t id = loop_->next_wait++;
    loop_->waits.emplace(id, Loop::Wait{deadline, group, std::move(ended)});
    return id;
}

void CurlEngine::end_wait(std::uint64_t id) {
    loop_->waits.erase(id);
}

void CurlEngine::cancel_transfers(const void* group) {
    Loop* loop = loop_.get();
    loop->post([loop, group] { loop->cancel(group); });
}

void CurlEngine::start_transfer(TransferRequest request, std::optional<std::uint64_t> body_cut,
                                std::function<BodyUse(const TransferResult&)> on_head,
                                std::function<void(TransferResult)> done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->body_cut = body_cut;
    t->on_head = std::move(on_head);
    t->done = std::move(done);
    loop_->start(std::move(t));
}

}  // namespace quorvane::http::detail
