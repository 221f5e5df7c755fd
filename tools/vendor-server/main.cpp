// vendor-server: a stand-in for the vendor's server, for tests. Listens on
// 127.0.0.1, prints its base URL as the first line of its output and runs
// until its input is closed or it is sent SIGTERM.
//
//     vendor-server [--port N]

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include "server.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: vendor-server [--port N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--port" || i + 1 == argc) return usage();
        const std::string_view value = argv[++i];
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (ec != std::errc{} || end != value.data() + value.size() || port > 65535) return usage();
    }
    std::signal(SIGPIPE, SIG_IGN);

    boost::asio::io_context io;
    auto server = quorvane::vendor_server::Server::open(io, static_cast<std::uint16_t>(port));
    if (!server) {
        std::fprintf(stderr, "vendor-server: cannot listen on 127.0.0.1:%u: %s\n", port,
                     server.error().c_str());
        return 1;
    }
    (*server)->start();
    std::printf("http://127.0.0.1:%u\n", static_cast<unsigned>((*server)->port()));
    std::fflush(stdout);

    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
    // The end of the input is the other way to stop: a test that dies takes
    // its pipe with it, and so the server.
    std::thread([&io] {
        char buffer[256];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        boost::asio::post(io, [&io] { io.stop(); });
    }).detach();
    io.run();
    return 0;
}
