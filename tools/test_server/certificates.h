#pragma once
// TLS certificates made at test time with the openssl tool, for
// 127.0.0.1 and localhost: one signed by a throw-away test CA, one
// self-signed. The directory is removed with the object.

#include <memory>
#include <string>

#include "tools/test_server/test_server.h"

namespace quorvane::test_server {

class TestCertificates {
  public:
    // Throws std::runtime_error when the openssl tool fails.
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::string& ca_file() const { return ca_file_; }
    const TlsFiles& trusted() const { return trusted_; }  // signed by ca_file()
    const TlsFiles& self_signed() const { return self_signed_; }

  private:
    std::string dir_;
    std::string ca_file_;
    TlsFiles trusted_;
    TlsFiles self_signed_;
};

}  // namespace quorvane::test_server
