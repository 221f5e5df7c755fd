#pragma once
// A bounded channel of many senders and one receiver, for tasks of the
// shared runtime. It counts its senders: when the last Sender is gone and
// nothing is left in it, the receiver finds it closed. When the Receiver is
// gone, every send fails.
//
//     auto [sender, receiver] = async::make_channel<Command>(64);
//
// A sender that finds it full waits for room, in the order the senders came;
// try_send never waits. Waits end with operation_aborted when their task is
// cancelled, and nothing is lost or sent twice on that account.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "core/async/wakeup.h"

namespace quorvane::async {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t room) : capacity(room) {}

    std::mutex mutex;
    const std::size_t capacity;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_alive = true;
    Wakeup receiver_wakeup;
    // Senders waiting for room, first come first.
    std::deque<std::shared_ptr<Wakeup>> waiting_for_room;

    // Under `mutex`: the first waiting sender to wake, if room was made.
    std::shared_ptr<Wakeup> next_for_room() {
        if (waiting_for_room.empty() || items.size() >= capacity) return nullptr;
        auto next = std::move(waiting_for_room.front());
        waiting_for_room.pop_front();
        return next;
    }
};

}  // namespace detail

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

enum class TrySend { sent, full, closed };

template <class T>
class Sender {
  public:
    Sender(const Sender& other) : state_(other.state_) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(const Sender&) = delete;
    Sender& operator=(Sender&&) = delete;
    ~Sender() { release(); }

    // Without waiting: `full` when there is no room (or senders are waiting
    // for it), `closed` when the receiver is gone.
    TrySend try_send(T value) {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return TrySend::closed;
        if (state_->items.size() >= state_->capacity || !state_->waiting_for_room.empty())
            return TrySend::full;
        state_->items.push_back(std::move(value));
        state_->receiver_wakeup.notify();
        return TrySend::sent;
    }

    // Whether the receiver is gone: every send fails from now on.
    bool closed() const {
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_alive;
    }

    // Waits for room; false when the receiver is gone.
    boost::asio::awaitable<bool> send(T value) {
        auto state = state_;
        std::shared_ptr<Wakeup> mine;
        // Leaves the line on every way out, a cancelled wait included; a
        // turn this sender was given and did not use goes to the next one.
        struct Leave {
            detail::ChannelState<T>& state;
            std::shared_ptr<Wakeup>& mine;
            ~Leave() {
                if (!mine) return;
                std::shared_ptr<Wakeup> next;
                {
                    std::lock_guard lock(state.mutex);
                    auto& line = state.waiting_for_room;
                    const auto it = std::find(line.begin(), line.end(), mine);
                    if (it != line.end()) line.erase(it);
                    next = state.next_for_room();
                }
                if (next) next->notify();
            }
        } leave{*state, mine};
        for (;;) {
            {
                std::lock_guard lock(state->mutex);
                if (!state->receiver_alive) co_return false;
                auto& line = state->waiting_for_room;
                const bool queued = mine && std::find(line.begin(), line.end(), mine) != line.end();
                // A receive took this sender out of the line: its turn.
                const bool my_turn = mine && !queued;
                if ((my_turn || (!mine && line.empty())) && state->items.size() < state->capacity) {
                    state->items.push_back(std::move(value));
                    state->receiver_wakeup.notify();
                    mine.reset();
                    co_return true;
                }
                if (!mine) {
                    mine = std::make_shared<Wakeup>();
                    line.push_back(mine);
                } else if (my_turn) {
                    line.push_front(mine);  // the room went to a try_send: keep the place
                }
            }
            co_await mine->wait();
        }
    }

  private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void release() {
        if (!state_) return;
        auto state = std::exchange(state_, nullptr);
        std::lock_guard lock(state->mutex);
        if (--state->senders == 0) state->receiver_wakeup.notify();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
  public:
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() {
        if (!state_) return;
        std::deque<std::shared_ptr<Wakeup>> waiting;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            waiting.swap(state_->waiting_for_room);
        }
        for (auto& sender : waiting)
            sender->notify();
    }

    // The next value, without waiting; none when nothing is there.
    std::optional<T> try_receive() {
        std::shared_ptr<Wakeup> next;
        std::optional<T> value;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->items.empty()) return std::nullopt;
            value.emplace(std::move(state_->items.front()));
            state_->items.pop_front();
            next = state_->next_for_room();
        }
        if (next) next->notify();
        return value;
    }

    // Nothing left and every sender gone.
    bool closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->items.empty() && state_->senders == 0;
    }
    // A value is waiting, or the channel is closed.
    bool ready() const {
        std::lock_guard lock(state_->mutex);
        return !state_->items.empty() || state_->senders == 0;
    }
    std::size_t size() const {
        std::lock_guard lock(state_->mutex);
        return state_->items.size();
    }

    // Completes once ready() holds.
    boost::asio::awaitable<void> wait_ready() {
        auto state = state_;
        for (;;) {
            if (ready()) co_return;
            co_await state->receiver_wakeup.wait();
        }
    }

  private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>(std::size_t);
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    state->senders = 1;
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace quorvane::async
