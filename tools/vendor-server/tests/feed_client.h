#pragma once
// A change-feed client over a plain socket, as the desktop opens it: the
// token in the query, nothing else in the handshake.

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::vendor_server::testing {

class FeedClient {
  public:
    FeedClient(std::uint16_t port, const std::string& token);
    ~FeedClient();

    // 101 when the feed is open, else the status that refused it.
    unsigned status() const { return status_; }

    struct Event {
        std::string text;  // a message, or how the connection ended:
        // "close 1000" (a close frame and its code), "reset" (the connection
        // broke without one) or "error: ..." (anything else, a time-out too)
        bool message = false;
        bool binary = false;
    };
    // The next message, or the end of the connection.
    Event next();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned status_ = 0;
};

}  // namespace quorvane::vendor_server::testing
