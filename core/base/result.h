#pragma once
// Result<T, E>: the value of an operation or the error that stopped it.
// Errors are values throughout the system; no exception crosses a module
// boundary. A small stand-in for std::expected, which g++ 12 lacks.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvane {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
                 !std::is_same_v<std::decay_t<U>, T>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    Result(Unexpected<G> err) : state_(std::in_place_index<1>, std::move(err.error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { assert(!ok()); return std::get<1>(state_); }
    const E& error() const& { assert(!ok()); return std::get<1>(state_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

// Result of an operation that yields nothing but may fail.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class E>
using Status = Result<Unit, E>;

}  // namespace quorvane

// Propagates the error of a Result-returning expression, else yields its value.
// Uses a GNU statement expression (g++ and clang both accept it). Not in a
// coroutine: there QV_CO_TRY.
#define QV_TRY(expr)                                                   \
    __extension__({                                                    \
        auto qv_try_result_ = (expr);                                  \
        if (!qv_try_result_.ok())                                      \
            return ::quorvane::fail(std::move(qv_try_result_).error()); \
        std::move(qv_try_result_).value();                             \
    })

#define QV_TRY_CONCAT_(a, b) a##b
#define QV_TRY_CONCAT(a, b) QV_TRY_CONCAT_(a, b)

// The coroutine form: `QV_CO_TRY(auto x, co_await f());` declares (or
// assigns) `decl` from the value of a Result-returning expression, or
// co_returns its error. A statement, because g++ 12 cannot put a co_await
// inside a statement expression.
#define QV_CO_TRY(decl, expr)                                                         \
    auto QV_TRY_CONCAT(qv_co_try_, __LINE__) = (expr);                                \
    if (!QV_TRY_CONCAT(qv_co_try_, __LINE__).ok())                                    \
        co_return ::quorvane::fail(std::move(QV_TRY_CONCAT(qv_co_try_, __LINE__)).error()); \
    decl = std::move(QV_TRY_CONCAT(qv_co_try_, __LINE__)).value()
