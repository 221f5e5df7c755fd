#pragma once
// The vendor server as a child process, and a plain HTTP client for it:
// one connection per request, answers read whole.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::vendor_server::testing {

using Json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    unsigned status = 0;                         // 0: the connection ended without an answer
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    Json json() const { return Json::parse(body); }
    std::string header(const std::string& name) const;
};

class VendorProcess {
  public:
    explicit VendorProcess(const std::vector<std::string>& args = {});
    ~VendorProcess();
    VendorProcess(const VendorProcess&) = delete;
    VendorProcess& operator=(const VendorProcess&) = delete;

    const std::string& first_line() const { return first_line_; }
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& target = "") const;

    Reply request(const std::string& method, const std::string& target, const std::string& body = "",
                  const Headers& headers = {}) const;
    // A call with a JSON body (null: none) and an optional bearer token.
    Reply call(const std::string& method, const std::string& target, const Json& body = nullptr,
               const std::string& token = "", const Headers& headers = {}) const;
    // A control call that must succeed; its JSON answer (null when empty).
    Json control(const std::string& method, const std::string& path, const Json& body = nullptr) const;

    // Waits until `n` requests are held by "hold" scripts; false when they
    // did not come within the limit, which only bounds a hang.
    bool wait_for_held(unsigned n, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Lets every held request go on.
    void release_held() const;

    // A signed-in user without the browser: {"accessToken","refreshToken"}.
    Json tokens(const std::string& email) const;
    // A new user and an access token for it.
    std::pair<std::string, std::string> user_with_token(const std::string& email, bool admin = false) const;

    // Ends the process by closing its input, or with a signal; its exit
    // status (-1 when it did not exit by itself).
    int close_input();
    int signal(int sig);

  private:
    int wait();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string first_line_;
    std::uint16_t port_ = 0;
};

// A project id and an environment id the server tests share.
inline const std::string project_id = "01900000-0000-7000-8000-0000000000a1";
inline const std::string env_id = "01900000-0000-7000-8000-0000000000e1";

}  // namespace quorvane::vendor_server::testing
