#pragma once
// Every request the server received, in order, for tests to read back:
// the API calls, the sign-in page, latest.json and the feed's upgrade
// requests; not the control calls.

#include <map>
#include <string>
#include <vector>

namespace quorvane::vendor_server {

struct LoggedRequest {
    std::string method;
    std::string path;                            // as sent
    std::string query;                           // after "?", as sent; empty without one
    std::map<std::string, std::string> headers;  // lower-case names; repeats joined by ", "
    std::string body;                            // invalid UTF-8 replaced
};

class RequestLog {
  public:
    void add(LoggedRequest request) { entries_.push_back(std::move(request)); }
    void clear() { entries_.clear(); }
    // [{"method","path","query","headers","body"}, ...]
    std::string to_json() const;

  private:
    std::vector<LoggedRequest> entries_;
};

}  // namespace quorvane::vendor_server
