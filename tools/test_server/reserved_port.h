#pragma once
// A port of 127.0.0.1 kept from every other program while this object
// lives: a socket is bound to it and never listens, so a connection to it
// is refused, yet a server that allows the address to be reused (the vendor
// server) can still listen on it. A port that was only free at one moment
// may meanwhile be given to a test running beside this one.

#include <cstdint>

namespace quorvane::test_server {

class ReservedPort {
  public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace quorvane::test_server
