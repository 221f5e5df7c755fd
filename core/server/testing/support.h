#pragma once
// What the server client and session tests share: a runtime to run tasks
// on, the stand-in vendor server with the client's view of it, and plain
// socket exchanges as a browser would make them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "core/base/result.h"
#include "core/server/client/memory_token_store.h"
#include "core/server/client/server_client.h"
#include "core/server/server_error.h"
#include "tools/test_server/temp_dir.h"
#include "tools/vendor-server/tests/vendor_process.h"

namespace quorvane::server::testing {

using client::MemoryTokenStores;
using client::ServerClient;
using vendor_server::testing::Json;
using vendor_server::testing::VendorProcess;

using test_server::TempDir;

// The whole file as bytes; none when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Runs one task on the pool and waits for its value.
template <class T>
T run(boost::asio::thread_pool& pool, boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(pool, std::move(task), boost::asio::use_future).get();
}

std::shared_ptr<ServerClient> make_client(const std::string& base_url,
                                          const std::shared_ptr<MemoryTokenStores>& stores,
                                          client::ServerLimits limits = {});

// Limits short enough for a test to wait a call out, long enough for a
// loopback answer on a busy machine.
inline constexpr client::ServerLimits kQuickLimits{.connect_ms = 2000, .call_ms = 2000, .probe_ms = 750};

// A fresh stand-in server and a client of it with an empty credential
// store; tests that need several make one per case.
struct VendorWorld {
    VendorWorld();
    // The requests the server got since the last clear (control calls not).
    Json log() const;
    void clear_log() const;
    // The next `times` answers of one method and path.
    void script(const std::string& method, const std::string& path, Json answer, int times = 1) const;
    // A token pair for ada chosen by the test, so that the client's stored
    // refresh token is known.
    void seed_tokens(const std::string& access, const std::string& refresh) const;

    VendorProcess server;
    std::shared_ptr<MemoryTokenStores> stores = std::make_shared<MemoryTokenStores>();
    std::shared_ptr<ServerClient> client;
    boost::asio::thread_pool pool{4};
};

class VendorServerTest : public ::testing::Test, public VendorWorld {};

// Sends `bytes` to 127.0.0.1:`port` and reads until the peer closes; the
// answer, or nothing when no connection could be made. A peer that stays
// silent for kRawReadLimit ends the read with what came, so a test fails
// rather than hangs.
inline constexpr std::chrono::seconds kRawReadLimit{60};
std::optional<std::string> raw_exchange(std::uint16_t port, const std::string& bytes);
// Whether a connection to 127.0.0.1:`port` is accepted; nothing is sent or
// read.
bool accepts_connections(std::uint16_t port);
// One GET of an http URL on 127.0.0.1 as a browser makes it, asking for the
// connection to be closed after it: the raw answer.
std::optional<std::string> raw_get(const std::string& url);
// The value of one header of a raw answer (first match, any case).
std::string raw_header(const std::string& answer, const std::string& name);

// "code | display text" of a failure; "ok" for a value.
inline std::string outcome(const ServerError& e) {
    return server_error_code(e) + " | " + server_error_display(e);
}
template <class T>
std::string outcome(const Result<T, ServerError>& r) {
    return r.ok() ? "ok" : outcome(r.error());
}

}  // namespace quorvane::server::testing
