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
        mailbox->deliver([call](SendHost& host) {
            host.reject(call, new_error(host.ctx_,
                                        "qor.sendRequest was interrupted: the exchange ended without a "
                                        "result"));
        });
    }
};

namespace {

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
    arm_deadline(id);
    auto exchange = std::make_shared<Exchange>();
    exchange->mailbox = mailbox_;
    exchange->id = id;
    try {
        executor_.execute(std::move(*request), true, [exchange](http::ExecuteResult result) {
            exchange->completed = true;
            const std::uint64_t call = exchange->id;
            exchange->mailbox->deliver([call, result = std::move(result)](SendHost& host) mutable {
                host.finish(call, std::move(result));
            });
        });
    } catch (const std::exception& e) {
        exchange->completed = true;
        reject(id, new_error(ctx_, std::string("qor.sendRequest was interrupted: ") + e.what()));
    }
}

void SendHost::arm_deadline(std::uint64_t id) {
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    auto& timer = found->second.timer.emplace(io_, deadline_);
    timer.async_wait(
        [this, id, alive = std::weak_ptr<Mailbox>(mailbox_)](const boost::system::error_code& ec) {
            if (ec) return;
            // Results already queued on this wake-up go first: an exchange that
            // completed as the deadline passed counts as completed.
            boost::asio::post(io_, [this, id, alive] {
                auto mailbox = alive.lock();
                if (!mailbox || mailbox->host == nullptr) return;
                reject(id, new_error(ctx_, "qor.sendRequest aborted: script time limit reached"));
            });
        });
}

void SendHost::finish(std::uint64_t id, http::ExecuteResult result) {
    if (calls_.find(id) == calls_.end()) return;
    if (result.ok()) {
        resolve(id, bridge_from_js(*result));
    } else {
        reject(id, new_error(ctx_, "qor.sendRequest failed: " + result.error().text()));
    }
}

void SendHost::resolve(std::uint64_t id, const std::string& response_json) {
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    Call call = std::move(found->second);
    calls_.erase(found);
    if (call.timer) call.timer->cancel();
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
    if (call.timer) call.timer->cancel();
    JSValueConst argument = error.get();
    JsValue ignored(ctx_, JS_Call(ctx_, call.reject.get(), JS_UNDEFINED, 1, &argument));
    if (ignored.is_exception()) JS_FreeValue(ctx_, JS_GetException(ctx_));
}

}  // namespace quorvane::scripting
