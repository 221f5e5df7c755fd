/*
 * Runs the server program as a child with pipes on its standard input and output, and talks to it
 * over HTTP on the loopback address. The constructor learns the port from the first line printed.
 * Each request opens its own connection; call adds the token and JSON, and control on top of it
 * throws unless the status is 2xx. Every way of ending the child goes through wait, which reaps it
 * and sets pid_ to -1.
 */
#include "vendor_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/async/testing/eventually.h"

namespace quorvane::vendor_server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Names are stored in lower case by request, so ask with a lower-case name. A missing header gives
// an empty string.
std::string Reply::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

VendorProcess::VendorProcess(const std::vector<std::string>& args) {
    ::signal(SIGPIPE, SIG_IGN);
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        // The child must drop its copy of the write end, or its input would never reach its end
        // when the test closes in_.
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        std::vector<char*> argv{const_cast<char*>(QUORVANE_VENDOR_SERVER)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUORVANE_VENDOR_SERVER, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    // With the child's output end still open here, the read loop below would hang when a server
    // exits without printing a line.
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n')
        first_line_.push_back(c);
    const auto colon = first_line_.rfind(':');
    if (colon != std::string::npos && first_line_.starts_with("http://127.0.0.1:"))
        port_ = static_cast<std::uint16_t>(std::stoi(first_line_.substr(colon + 1)));
}

VendorProcess::~VendorProcess() {
    // Skipped once wait has reaped the child, as kill with -1 would signal every process it may
    // reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        wait();
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

std::string VendorProcess::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
}

Reply VendorProcess::request(const std::string& method, const std::string& target, const std::string& body,
                             const Headers& headers) const {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers)
        req.insert(name, value);
    // An empty POST or PUT still needs its Content-Length of 0.
    if (!body.empty() || method == "POST" || method == "PUT") {
        req.body() = body;
        req.prepare_payload();
    }
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1ull << 30);
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    Reply reply;
    // A failed read gives a default Reply, while a failed connect or write throws.
    if (ec) return reply;
    const auto& res = parser.get();
    reply.status = res.result_int();
    for (const auto& f : res) {
        std::string name(f.name_string());
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        reply.headers[name] = std::string(f.value());
    }
    reply.body = res.body();
    return reply;
}

Reply VendorProcess::call(const std::string& method, const std::string& target, const Json& body,
                          const std::string& token, const Headers& headers) const {
    Headers all = headers;
    if (!token.empty()) all.emplace_back("Authorization", "Bearer " + token);
    std::string text;
    if (!body.is_null()) {
        text = body.dump();
        all.emplace_back("Content-Type", "application/json");
    }
    return request(method, target, text, all);
}

Json VendorProcess::control(const std::string& method, const std::string& path, const Json& body) const {
    const Reply reply = call(method, path, body);
    if (reply.status < 200 || reply.status > 299)
        throw std::runtime_error(method + " " + path + " answered " + std::to_string(reply.status) + ": " +
                                 reply.body);
    return reply.body.empty() ? Json() : reply.json();
}

Json VendorProcess::tokens(const std::string& email) const {
    return control("POST", "/_control/tokens", {{"email", email}});
}

std::pair<std::string, std::string> VendorProcess::user_with_token(const std::string& email,
                                                                   bool admin) const {
    const Json user =
        control("POST", "/_control/users", {{"email", email}, {"name", email}, {"admin", admin}});
    return {user["id"].get<std::string>(), tokens(email)["accessToken"].get<std::string>()};
}

int VendorProcess::wait() {
    int status = 0;
    // Bounds a hang only: a busy machine may take seconds to end it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by a signal gives -1, so a 0 after SIGTERM shows that the server caught it and
            // exited by itself.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // May block, since SIGKILL cannot be ignored.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

int VendorProcess::close_input() {
    close(in_);
    // Keeps the destructor from closing a descriptor number that may be in use again.
    in_ = -1;
    return wait();
}

int VendorProcess::signal(int sig) {
    kill(pid_, sig);
    return wait();
}

// Polls until at least n are held, so a higher count also passes.
bool VendorProcess::wait_for_held(unsigned n, std::chrono::milliseconds limit) const {
    return async::testing::eventually(
        [&] { return control("GET", "/_control/held")["held"].get<unsigned>() >= n; }, limit);
}

void VendorProcess::release_held() const {
    control("POST", "/_control/release");
}

}  // namespace quorvane::vendor_server::testing
