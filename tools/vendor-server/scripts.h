#pragma once
// Answers a test has scripted for the next requests of one method and path:
// a status and body in place of the real answer, a delay, or a connection
// closed without any answer. Scripts of one method and path are used in
// the order they were given, each for its number of requests.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::vendor_server {

struct Script {
    std::string method;
    std::string path;                // the path as sent, without the query
    std::optional<unsigned> status;  // none: the real answer, after the delay
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool drop = false;  // close the connection instead of answering
    unsigned times = 1;
};

class Scripts {
  public:
    void add(Script script) { scripts_.push_back(std::move(script)); }
    // The script for this request, counted as used.
    std::optional<Script> take(std::string_view method, std::string_view path);

  private:
    std::deque<Script> scripts_;
};

}  // namespace quorvane::vendor_server
