#pragma once
// Documents, a loopback server and a one-thread runtime for the pipeline and
// project-run tests.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "core/http/executor.h"
#include "core/model/item.h"
#include "core/model/project.h"
#include "core/model/request_item.h"
#include "core/text/uuid.h"
#include "core/variables/run_context.h"
#include "tools/test_server/test_server.h"

namespace quorvane::runner::testing {

// Runs the task to its end on a runtime of its own.
template <class T>
T run_task(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    std::future<T> result = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return result.get();
}

inline model::Scripts scripts(std::string pre_request, std::string test = {}) {
    return model::Scripts{std::move(pre_request), std::move(test)};
}

inline model::RequestItem request(std::string name, std::string url, model::Scripts s = {}) {
    model::RequestItem r;
    r.id = text::new_uuid_v7();
    r.name = std::move(name);
    r.url = std::move(url);
    r.scripts = std::move(s);
    return r;
}

inline model::Folder folder(std::string name, std::vector<model::Item> items, model::Scripts s = {}) {
    model::Folder f;
    f.id = text::new_uuid_v7();
    f.name = std::move(name);
    f.scripts = std::move(s);
    f.items = std::move(items);
    return f;
}

inline model::Item item(model::RequestItem r) {
    return model::Item{std::move(r)};
}
inline model::Item item(model::Folder f) {
    return model::Item{std::move(f)};
}

inline model::Variable variable(std::string key, std::string value, bool secret = false) {
    model::Variable v;
    v.key = std::move(key);
    v.value = std::move(value);
    v.enabled = true;
    v.secret = secret;
    return v;
}

// a0 to a4 each holding `copies` placeholders of the next, a5 100 "x":
// copies^5 * 100 bytes from "{{a0}}", in a collection of a kilobyte or two.
inline std::vector<model::Variable> multiplying_variables(int copies) {
    std::vector<model::Variable> list;
    for (int i = 0; i < 5; ++i) {
        std::string value;
        for (int c = 0; c < copies; ++c)
            value += "{{a" + std::to_string(i + 1) + "}}";
        list.push_back(variable("a" + std::to_string(i), std::move(value)));
    }
    list.push_back(variable("a5", std::string(100, 'x')));
    return list;
}

inline model::Auth bearer(std::string token) {
    return model::Auth{model::Auth::Bearer{std::move(token)}};
}

inline variables::RunContext context_of(std::vector<model::Item> items, model::Scripts s = {}) {
    variables::RunContext context;
    context.project.id = text::new_uuid_v7();
    context.project.name = "P";
    context.project.scripts = std::move(s);
    context.project.items = std::move(items);
    return context;
}

// A loopback server answering every path with a small JSON body, and the
// one executor of the process.
class LoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.route("*", [](const test_server::TestRequest&) {
            test_server::TestResponse response;
            response.headers = {{"Content-Type", "application/json"}};
            response.body = R"({"items":[1,2,3]})";
            return response;
        });
        auto built = http::build_http_clients(http::ExecutorOptions{});
        ASSERT_TRUE(built.ok()) << built.error().text();
        executor_ = std::move(built).value();
    }

    std::string url(std::string_view path = "/") const { return server_.url(path); }

    test_server::TestServer server_;
    http::HttpExecutor executor_;
};

}  // namespace quorvane::runner::testing
