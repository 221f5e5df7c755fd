#include "core/http/executor_error.h"

#include <gtest/gtest.h>

namespace quorvane::http {
namespace {

TEST(ExecutorError, FixedTexts) {
    const struct {
        ExecutorError error;
        std::string_view text;
    } cases[] = {
        {ExecutorError::client("tls: no roots"), "could not create the HTTP client: tls: no roots"},
        {ExecutorError::invalid_method(""), "invalid HTTP method ``"},
        {ExecutorError::invalid_url("x: relative URL without a base"),
         "invalid URL: x: relative URL without a base"},
        {ExecutorError::timeout(), "request timed out"},
        {ExecutorError::connect("a: b"), "could not connect: a: b"},
        {ExecutorError::request("a: too many redirects"), "request failed: a: too many redirects"},
        {ExecutorError::blocked_address(),
         "Quorvane's server does not call private or local network addresses."},
        {ExecutorError::local_file("avatar"),
         "Quorvane's server does not send local files; form-data field `avatar` is a file."},
        {ExecutorError::file("avatar", "", "no file chosen"),
         "could not read `` for form-data field `avatar`: no file chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.debug_text());
        EXPECT_EQ(c.error.text(), c.text);
    }
}

TEST(ExecutorError, CertificateTextCarriesTheFixedAdvice) {
    const std::string text = ExecutorError::certificate("chain").text();
    const std::string prefix = "could not connect: chain";
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    const std::string advice = text.substr(prefix.size());
    EXPECT_EQ(advice.size(), 171u);
    EXPECT_EQ(
        advice,
        ". The server's TLS certificate is not trusted; to skip the check, choose \"Don't verify\" in the "
        "request's Settings, or turn off \"Verify TLS certificates\" in the environment");
}

TEST(ExecutorError, DebugFormNamesTheKind) {
    EXPECT_EQ(ExecutorError::timeout().debug_text(), "Timeout");
    EXPECT_EQ(ExecutorError::file("k", "s", "r").debug_text(),
              "File { key: \"k\", src: \"s\", reason: \"r\" }");
}

TEST(ClassifySendError, RulesInOrder) {
    auto error = [](ClientErrorKind kind, std::vector<ErrorCause> causes) {
        return ClientError{kind, "outer", std::move(causes)};
    };
    const ErrorCause blocked{CauseKind::BlockedAddress, "blocked a private or local network address"};
    const ErrorCause timeout{CauseKind::Timeout, "timed out"};
    const ErrorCause cert{CauseKind::CertificateRejected, "invalid peer certificate: self-signed"};
    const ErrorCause plain{CauseKind::Plain, "refused"};
    const struct {
        const char* name;
        ClientError error;
        ExecutorErrorKind kind;
        std::string_view text;
    } cases[] = {
        // The guard wins over the connect failure it causes; its text names no address.
        {"blocked connect", error(ClientErrorKind::Connect, {blocked}), ExecutorErrorKind::BlockedAddress,
         "Quorvane's server does not call private or local network addresses."},
        {"blocked redirect", error(ClientErrorKind::Request, {plain, blocked}),
         ExecutorErrorKind::BlockedAddress, ""},
        {"connect timing out", error(ClientErrorKind::Connect, {timeout}), ExecutorErrorKind::Timeout,
         "request timed out"},
        {"total time-out", error(ClientErrorKind::Timeout, {}), ExecutorErrorKind::Timeout,
         "request timed out"},
        {"certificate", error(ClientErrorKind::Connect, {cert}), ExecutorErrorKind::Certificate, ""},
        {"certificate outside connect", error(ClientErrorKind::Request, {cert}), ExecutorErrorKind::Request,
         "request failed: outer: invalid peer certificate: self-signed"},
        {"connect", error(ClientErrorKind::Connect, {plain}), ExecutorErrorKind::Connect,
         "could not connect: outer: refused"},
        {"other", error(ClientErrorKind::Request, {plain, plain}), ExecutorErrorKind::Request,
         "request failed: outer: refused: refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExecutorError got = classify_send_error(c.error);
        EXPECT_EQ(got.kind, c.kind);
        if (!c.text.empty()) {
            EXPECT_EQ(got.text(), c.text);
        }
    }
}

}  // namespace
}  // namespace quorvane::http
