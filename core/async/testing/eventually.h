#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace quorvane::async::testing {

// Polls a condition that another thread makes true; whether it came true
// within the limit. The limit only bounds a hang: a machine whose every core
// is busy may take many seconds over what is quick on an idle one.
inline bool eventually(const std::function<bool()>& holds,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Soon at first, then less often: some conditions cost a call to a server.
    std::chrono::milliseconds pause(1);
    while (std::chrono::steady_clock::now() < end) {
        if (holds()) return true;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    return holds();
}

}  // namespace quorvane::async::testing
