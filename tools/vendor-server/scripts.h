#pragma once
// Answers a test has scripted for the next requests of one method and path:
// a status and body in place of the real answer, a delay, a wait until the
// test releases the request, a connection closed without any answer, or an
// answer (scripted or real) padded past a size or cut short in its body, or
// a stop after which no request is answered as it would be. Scripts of one
// method and path are used in the order they were given, each
// for its number of requests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace quorvane::vendor_server {

struct Script {
    std::string method;
    std::string path;                // the path as sent, without the query
    std::optional<unsigned> status;  // none: the real answer, after the delay
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool hold = false;  // wait for the test to release it, before the delay
    bool drop = false;  // close the connection instead of answering
    // The body followed by spaces up to this many bytes (blanks after a JSON
    // value still read as it).
    std::optional<std::uint64_t> pad_to;
    // The head as for the whole body, then only this many bytes of the body,
    // then the connection closed.
    std::optional<std::uint64_t> cut_after;
    // From this request on, every request of any method and path meets this
    // script, as a server that stopped answering mid-way, until the scripts
    // are dropped.
    bool stop = false;
    unsigned times = 1;
};

class Scripts {
  public:
    void add(Script script) { scripts_.push_back(std::move(script)); }
    // The script for this request, counted as used.
    std::optional<Script> take(std::string_view method, std::string_view path);
    // Every script not used up yet is dropped, a stop's included: the server
    // answers for itself again.
    void clear() {
        scripts_.clear();
        stopped_.reset();
    }

  private:
    std::deque<Script> scripts_;
    std::optional<Script> stopped_;  // the stop met, which every request meets since
};

// Requests a script holds until the test lets them go: each waits, on the
// server's one thread, until release() is called. A test holds a request to
// find the client in the middle of an exchange for as long as it needs,
// which no delay can promise on a busy machine.
class Holds {
  public:
    // Waits until the next release().
    boost::asio::awaitable<void> hold();
    // How many requests wait.
    std::size_t held() const { return waiting_.size(); }
    // Lets every waiting request go on; how many.
    std::size_t release();

  private:
    std::list<boost::asio::steady_timer*> waiting_;
};

}  // namespace quorvane::vendor_server
