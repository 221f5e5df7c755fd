#include "core/server/testing/support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quorvane::server::testing {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, which callers can tell apart from the nullopt of a file
    // that didn't open.
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_TRUE(out.good()) << path;
}

std::shared_ptr<ServerClient> make_client(const std::string& base_url,
                                          const std::shared_ptr<MemoryTokenStores>& stores,
                                          client::ServerLimits limits) {
    auto client = ServerClient::make(base_url, stores->token_store_for_server(base_url), limits);
    EXPECT_TRUE(client.ok());
    // A failure is recorded above and the caller gets a null pointer.
    return client.ok() ? std::move(client).value() : nullptr;
}

// Relies on `server` and `stores` being declared before `client`, since members are initialised in
// that order.
VendorWorld::VendorWorld() : client(make_client(server.url(), stores)) {}

Json VendorWorld::log() const {
    return server.control("GET", "/_control/log");
}

void VendorWorld::clear_log() const {
    server.control("DELETE", "/_control/log");
}

void VendorWorld::script(const std::string& method, const std::string& path, Json answer, int times) const {
    // These three keys replace any of the same name in the caller's answer, which was taken by
    // value and so stays unchanged outside.
    answer["method"] = method;
    answer["path"] = path;
    answer["times"] = times;
    server.control("POST", "/_control/script", answer);
}

void VendorWorld::seed_tokens(const std::string& access, const std::string& refresh) const {
    server.control("POST", "/_control/tokens",
                   {{"email", "ada@example.test"}, {"accessToken", access}, {"refreshToken", refresh}});
}

namespace {

// A connected socket to 127.0.0.1:`port`, or -1.
int connect_loopback(std::uint16_t port) {
    // Close-on-exec keeps the socket out of programs the test process starts; an inherited copy
    // would hold the connection open after the close here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> raw_exchange(std::uint16_t port, const std::string& bytes) {
    const int fd = connect_loopback(port);
    if (fd < 0) return std::nullopt;
    // A connection the kernel completed while the listener was closing can
    // stay open on this side with nobody behind it; without a limit the read
    // below would wait for ever.
    timeval limit{};
    limit.tv_sec = kRawReadLimit.count();
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // One send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an error
    // instead of a signal that would kill the test, and the answer is still read after a failed
    // send.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char chunk[4096];
    // Ends on the peer's close, an error or the time limit, which applies to each recv and not to
    // the whole exchange. A peer that closes without a word gives an empty string, not nullopt.
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

bool accepts_connections(std::uint16_t port) {
    const int fd = connect_loopback(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<std::string> raw_get(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    const std::size_t slash = url.find('/', prefix.size());
    const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(prefix.size(), slash - prefix.size())));
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    return raw_exchange(
        port,
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\nConnection: close\r\n\r\n");
}

std::string raw_header(const std::string& answer, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(name) + ":";
    // Starting at the first line break skips the status line.
    std::size_t at = answer.find("\r\n");
    while (at != std::string::npos) {
        const std::size_t start = at + 2;
        const std::size_t end = answer.find("\r\n", start);
        // An empty line ends the head, so body text that looks like a header is never matched.
        if (end == std::string::npos || end == start) break;
        const std::string line = answer.substr(start, end - start);
        if (lower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value.front() == ' ')
                value.erase(value.begin());
            // Only leading spaces are removed, and the value keeps its case. A header with an
            // empty value looks the same as a missing one.
            return value;
        }
        at = end;
    }
    return {};
}

}  // namespace quorvane::server::testing
