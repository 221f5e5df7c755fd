// The process as its users start and stop it.

#include <signal.h>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "tools/test_server/reserved_port.h"
#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

// Starts the server program as a child process and judges it by the first line it prints, its HTTP
// answers and its exit code. Building a VendorProcess waits for that line or for the end of
// output, so requests can follow at once, and an empty line shows that nothing was announced.
// Closing the input or sending a signal then waits for the exit code: 0 for a normal stop, 2 for
// bad arguments, 1 for a port already taken.
TEST(VendorServerProcess, PrintsItsBaseUrlAndStopsWhenItsInputClosesOrOnSigterm) {
    struct Case {
        const char* stop;
        bool by_signal;
    };
    for (const Case c : {Case{"input closed", false}, Case{"SIGTERM", true}}) {
        SCOPED_TRACE(c.stop);
        VendorProcess server;
        ASSERT_NE(server.port(), 0) << server.first_line();
        EXPECT_EQ(server.first_line(), "http://127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(server.call("GET", "/downloads/latest.json").status, 200u);
        EXPECT_EQ(c.by_signal ? server.signal(SIGTERM) : server.close_input(), 0);
    }
}

TEST(VendorServerProcess, ListensOnTheGivenPortAndRefusesBadArguments) {
    const test_server::ReservedPort reserved;
    const std::uint16_t port = reserved.port();
    VendorProcess chosen({"--port", std::to_string(port)});
    EXPECT_EQ(chosen.first_line(), "http://127.0.0.1:" + std::to_string(port));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--port"}, {"--port", "x"}, {"--port", "70000"}, {"--verbose"}}) {
        SCOPED_TRACE(args.back());
        VendorProcess refused(args);
        EXPECT_EQ(refused.first_line(), "");
        EXPECT_EQ(refused.close_input(), 2);
    }
    // The chosen server is still alive here and holds the port, so this one must fail to listen;
    // ending chosen earlier would break the check.
    VendorProcess taken({"--port", std::to_string(port)});
    EXPECT_EQ(taken.first_line(), "");
    EXPECT_EQ(taken.close_input(), 1);
}

// A client that asks before it sends a large body gets its go-ahead at once,
// then the answer for the whole body.
TEST(VendorServerProcess, AnswersExpectContinueBeforeTheBody) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    // 2 << 20 is 2097152, so with the 11 characters of JSON around the name the Content-Length is
    // 2097163.
    const std::string body = R"({"name":")" + std::string(2 << 20, 'x') + "\"}";
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), server.port()});
    asio::write(socket, asio::buffer("POST /api/v1/workspaces HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                                     token + "\r\nExpect: 100-continue\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n"));
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    std::string got(interim.size(), '\0');
    // Reads exactly as many bytes as the interim answer has, so no byte of the final response is
    // lost to the parser below.
    asio::read(socket, asio::buffer(got));
    EXPECT_EQ(got, interim);
    asio::write(socket, asio::buffer(body));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    EXPECT_EQ(res.result_int(), 201u);
    EXPECT_EQ(nlohmann::json::parse(res.body())["name"].get<std::string>().size(), std::size_t{2 << 20});
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
