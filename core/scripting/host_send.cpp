#include "core/scripting/host_send.h"

#include <mutex>
#include <type_traits>
#include <variant>

#include <boost/asio/post.hpp>

#include "core/scripting/bridge.h"

namespace quorvane::scripting {

// Where results from other threads enter the script thread. Closed when the
// step ends, so that an exchange finishing later drops its result instead of
// reaching a context that is gone.
struct SendHost::Mailbox : std::enable_shared_from_this<Mailbox> {
    std::mutex mutex;
    bool open = true;
    boost::asio::io_context::executor_type executor;
    SendHost* host;  // read and cleared on the script thread only

    Mailbox(boost::asio::io_context& io, SendHost* owner) : executor(io.get_executor()), host(owner) {}

    template <class F>
    void deliver(F&& f) {
        std::lock_guard lock(mutex);
        if (!open) return;
        // The handler runs on the script thread while the phase drives the
        // context, and checks again that the step is still there.
        boost::asio::post(executor, [self = shared_from_this(), f = std::forward<F>(f)]() mutable {
            if (self->host != nullptr) f(*self->host);
        });
    }

    void close() {
        std::lock_guard lock(mutex);
        open = false;
        host = nullptr;
    }
};

// One exchange's completion, whichever way it ends: a result, or (when the
// executor drops the callback without calling it) an interruption.
struct SendHost::Exchange {
    std::shared_ptr<Mailbox> mailbox;
    std::uint64_t id;
    bool completed = false;

    ~Exchange() {
        if (completed) return;
        const std::uint64_t call = id;
        mailbox->deliver([call](SendHost& host) { host.interrupted(call); });
    }
};

namespace {

constexpr const char* kTimeLimitText = "qor.sendRequest aborted: script time limit reached";

// A script may build form-data rows of kind file in the request text it
// hands over; uploading local files is not something a script may do.
std::optional<std::string> refused_file_field(const run::PreparedRequest& request) {
    const auto* multipart = std::get_if<run::MultipartBody>(&request.body);
    if (multipart == nullptr) return std::nullopt;
    for (const run::MultipartField& field : multipart->fields) {
        if (const auto* file = std::get_if<run::MultipartFile>(&field)) {
            return "form-data field `" + file->key + "` is a file; a script can send text fields only";
        }
    }
    return std::nullopt;
}

}  // namespace

SendHost::SendHost(JSContext* ctx, boost::asio::io_context& io, http::HttpExecutor executor,
                   std::chrono::steady_clock::time_point deadline)
    : ctx_(ctx),
      io_(io),
      executor_(std::move(executor)),
      deadline_(deadline),
      mailbox_(std::make_shared<Mailbox>(io, this)) {}

SendHost::~SendHost() {
    mailbox_->close();
    release();
}

void SendHost::release() {
    calls_.clear();
    waiting_.clear();
    // Whatever ends the step, no exchange of it goes on without it.
    if (in_flight_ > 0) executor_.cancel(exchanges_);
}

JSValue SendHost::send(std::string request_text) {
    JSValue functions[2];
    JSValue promise = JS_NewPromiseCapability(ctx_, functions);
    if (JS_IsException(promise)) return promise;
    const std::uint64_t id = next_id_++;
    Call& call = calls_[id];
    call.resolve = JsValue(ctx_, functions[0]);
    call.reject = JsValue(ctx_, functions[1]);
    // The request is read and sent from the context's own queue, after the
    // script's current synchronous code.
    boost::asio::post(io_,
                      [this, id, text = std::move(request_text), alive = std::weak_ptr<Mailbox>(mailbox_)] {
                          auto mailbox = alive.lock();
                          if (!mailbox || mailbox->host == nullptr) return;
                          start(id, text);
                      });
    return promise;
}

bool SendHost::expired() const {
    return deadline_passed_ || std::chrono::steady_clock::now() >= deadline_;
}

void SendHost::start(std::uint64_t id, const std::string& request_text) {
    if (calls_.find(id) == calls_.end()) return;
    auto request = js_request_to_prepared(request_text);
    std::optional<std::string> refusal;
    if (!request.ok()) {
        refusal = request.error();
    } else {
        refusal = refused_file_field(*request);
    }
    if (refusal) {
        reject(id, throw_type_error(ctx_, "qor.sendRequest: invalid request: " + *refusal));
        return;
    }
    // A call made once the time is up (from a callback of one the deadline
    // rejected) is rejected the same way, never sent.
    if (expired()) {
        reject(id, new_error(ctx_, kTimeLimitText));
        return;
    }
    arm_deadline();
    waiting_.emplace_back(id, std::move(*request));
    send_waiting();
}

// Starts waiting calls, oldest first, while there is room.
void SendHost::send_waiting() {
    while (in_flight_ < kScriptExchangesInFlight && !waiting_.empty() && !expired()) {
        auto [id, request] = std::move(waiting_.front());
        waiting_.pop_front();
        launch(id, std::move(request));
    }
}

void SendHost::launch(std::uint64_t id, run::PreparedRequest request) {
    if (calls_.find(id) == calls_.end()) return;
    auto exchange = std::make_shared<Exchange>();
    exchange->mailbox = mailbox_;
    exchange->id = id;
    ++in_flight_;
    try {
        executor_.execute(
            std::move(request), true,
            [exchange](http::ExecuteResult result) {
                exchange->completed = true;
                const std::uint64_t call = exchange->id;
                exchange->mailbox->deliver([call, result = std::move(result)](SendHost& host) mutable {
                    host.finish(call, std::move(result));
                });
            },
            &exchanges_);
    } catch (const std::exception& e) {
        exchange->completed = true;
        --in_flight_;
        reject(id, new_error(ctx_, std::string("qor.sendRequest was interrupted: ") + e.what()));
    }
}

// One timer for every call of the step, armed by the first.
void SendHost::arm_deadline() {
    if (deadline_timer_) return;
    deadline_timer_.emplace(io_, deadline_);
    deadline_timer_->async_wait(
        [this, alive = std::weak_ptr<Mailbox>(mailbox_)](const boost::system::error_code& ec) {
            if (ec) return;
            // Results already queued on this wake-up go first: an exchange that
            // completed as the deadline passed counts as completed.
            boost::asio::post(io_, [this, alive] {
                auto mailbox = alive.lock();
                if (!mailbox || mailbox->host == nullptr) return;
                expire();
            });
        });
}

// Every open call is rejected, in the order the calls were made, and the
// exchanges still going are cancelled; each still counts until it has
// ended, so that the step waits for its connections to close.
void SendHost::expire() {
    deadline_passed_ = true;
    waiting_.clear();
    if (in_flight_ > 0) executor_.cancel(exchanges_);
    while (!calls_.empty()) {
        reject(calls_.begin()->first, new_error(ctx_, kTimeLimitText));
    }
}

void SendHost::finish(std::uint64_t id, http::ExecuteResult result) {
    --in_flight_;
    if (calls_.find(id) != calls_.end()) {
        if (result.ok()) {
            resolve(id, bridge_from_js(*result));
        } else {
            reject(id, new_error(ctx_, "qor.sendRequest failed: " + result.error().text()));
        }
    }
    send_waiting();
}

void SendHost::interrupted(std::uint64_t id) {
    --in_flight_;
    reject(id, new_error(ctx_, "qor.sendRequest was interrupted: the exchange ended without a result"));
    send_waiting();
}

void SendHost::resolve(std::uint64_t id, const std::string& response_json) {
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    Call call = std::move(found->second);
    calls_.erase(found);
    JsValue text(ctx_, JS_NewStringLen(ctx_, response_json.data(), response_json.size()));
    if (text.is_exception()) {
        JsValue error(ctx_, JS_GetException(ctx_));
        JSValueConst reason = error.get();
        JsValue ignored(ctx_, JS_Call(ctx_, call.reject.get(), JS_UNDEFINED, 1, &reason));
        if (ignored.is_exception()) JS_FreeValue(ctx_, JS_GetException(ctx_));
        return;
    }
    JSValueConst argument = text.get();
    JsValue ignored(ctx_, JS_Call(ctx_, call.resolve.get(), JS_UNDEFINED, 1, &argument));
    if (ignored.is_exception()) JS_FreeValue(ctx_, JS_GetException(ctx_));
}

void SendHost::reject(std::uint64_t id, JSValue error_value) {
    // Takes the error (or the exception that stood in for it) in any case.
    JsValue error(ctx_, JS_IsException(error_value) ? JS_GetException(ctx_) : error_value);
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    Call call = std::move(found->second);
    calls_.erase(found);
    JSValueConst argument = error.get();
    JsValue ignored(ctx_, JS_Call(ctx_, call.reject.get(), JS_UNDEFINED, 1, &argument));
    if (ignored.is_exception()) JS_FreeValue(ctx_, JS_GetException(ctx_));
}

}  // namespace quorvane::scripting
