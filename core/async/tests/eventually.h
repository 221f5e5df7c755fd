#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quorvane::async::testing {

// Polls a condition that another thread makes true, for up to two seconds.
inline bool eventually(const std::function<bool()>& holds) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 2000; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return holds();
}

}  // namespace quorvane::async::testing
