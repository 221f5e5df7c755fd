/*
 * Checks Result with plain and move-only values, and the early return on error through QV_TRY and
 * QV_CO_TRY. The coroutine test needs no event loop: the coroutine starts on the call, runs
 * through its co_await without suspending, and stops at its end with the result in the promise
 * until the test moves it out. A counter passed by reference shows how far the body got.
 */
#include "core/base/result.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace quorvane {
namespace {

Result<int, std::string> parse_digit(char c) {
    if (c < '0' || c > '9') return fail(std::string("not a digit"));
    return c - '0';
}

Result<int, std::string> sum_digits(char a, char b) {
    int x = QV_TRY(parse_digit(a));
    int y = QV_TRY(parse_digit(b));
    return x + y;
}

TEST(Result, CarriesValueOrError) {
    EXPECT_EQ(sum_digits('3', '4').value(), 7);
    auto bad = sum_digits('3', 'x');
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "not a digit");
}

TEST(Result, HoldsMoveOnlyValues) {
    Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(5);
    ASSERT_TRUE(r);
    std::unique_ptr<int> p = std::move(r).value();
    EXPECT_EQ(*p, 5);
}

// The smallest coroutine that QV_CO_TRY can return from: it runs at once
// and keeps what it returned.
template <class T>
struct Eager {
    struct promise_type {
        std::optional<T> value;
        Eager get_return_object() { return Eager{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the frame, and the value in its promise, alive for get();
        // otherwise the frame would free itself and the destructor would destroy it again.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() { std::terminate(); }
    };
    explicit Eager(std::coroutine_handle<promise_type> h) : handle(h) {}
    Eager(const Eager&) = delete;
    ~Eager() { handle.destroy(); }
    T get() { return std::move(*handle.promise().value); }
    std::coroutine_handle<promise_type> handle;
};

// An awaited result that is there at once. Made by a function, as awaited
// operations are: g++ 12 frees the members of a braced temporary awaiter
// too early.
struct Ready {
    Result<int, std::string> result;
    // Being ready sends co_await straight to await_resume, so nothing has to resume the coroutine
    // later.
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    Result<int, std::string> await_resume() { return std::move(result); }
};
Ready ready(Result<int, std::string> result) {
    return Ready{std::move(result)};
}

Eager<Result<int, std::string>> sum_digits_later(char a, char b, int& reached) {
    reached = 0;
    QV_CO_TRY(int x, parse_digit(a));
    reached = 1;
    QV_CO_TRY(const int y, co_await ready(parse_digit(b)));
    reached = 2;
    co_return x + y;
}

TEST(Result, CoroutineFormStopsAtTheFirstError) {
    struct Case {
        char a, b;
        std::optional<int> sum;
        int reached;
    };
    // With '3' and 'y' the first digit parses and reached becomes 1, then the awaited one fails,
    // so it stays 1; 'x' fails before that and leaves 0.
    const Case cases[] = {{'3', '4', 7, 2}, {'x', '4', std::nullopt, 0}, {'3', 'y', std::nullopt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string{c.a, c.b}));
        int reached = -1;
        auto r = sum_digits_later(c.a, c.b, reached).get();
        EXPECT_EQ(reached, c.reached);
        ASSERT_EQ(r.ok(), c.sum.has_value());
        if (c.sum)
            EXPECT_EQ(*r, *c.sum);
        else
            EXPECT_EQ(r.error(), "not a digit");
    }
}

}  // namespace
}  // namespace quorvane
