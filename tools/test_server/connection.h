#pragma once
// One accepted connection of the test server, plain or TLS (internal).

#include <openssl/ssl.h>

#include <functional>
#include <string>
#include <string_view>

#include "tools/test_server/test_server.h"

namespace quorvane::test_server::detail {

class Connection {
  public:
    Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    // Appends what arrives; false at the end of the stream or on an error.
    bool read_some(std::string& buffer);
    bool write_all(std::string_view bytes);
    int fd() const { return fd_; }

  private:
    int fd_;
    SSL* ssl_;
};

// Records the request and answers it through the routes.
using Dispatch = std::function<TestResponse(TestRequest)>;

void serve_http2(Connection& connection, const Dispatch& dispatch);

}  // namespace quorvane::test_server::detail
