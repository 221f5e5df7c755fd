// The process as its users start and stop it.

#include <signal.h>

#include <gtest/gtest.h>

#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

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
    const std::uint16_t port = free_port();
    VendorProcess chosen({"--port", std::to_string(port)});
    EXPECT_EQ(chosen.first_line(), "http://127.0.0.1:" + std::to_string(port));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--port"}, {"--port", "x"}, {"--port", "70000"}, {"--verbose"}}) {
        SCOPED_TRACE(args.back());
        VendorProcess refused(args);
        EXPECT_EQ(refused.first_line(), "");
        EXPECT_EQ(refused.close_input(), 2);
    }
    VendorProcess taken({"--port", std::to_string(port)});
    EXPECT_EQ(taken.first_line(), "");
    EXPECT_EQ(taken.close_input(), 1);
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
