/*
 * Runs the openssl tool in a fresh temporary directory to make a CA, a leaf signed by it and a
 * separate self-signed certificate. The constructor does all the work, and the CA must come before
 * the leaf's signing, which reads its key and certificate. The accessors hand out paths into that
 * directory, which are good only while the object lives.
 */
#include "tools/test_server/certificates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quorvane::test_server {
namespace {

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("openssl failed: " + command);
    }
}

constexpr const char* kKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
constexpr const char* kNames = "subjectAltName=IP:127.0.0.1,DNS:localhost";

}  // namespace

TestCertificates::TestCertificates() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-certs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // The quote opened here is closed after each file name, as in ca.key', so a temporary path
    // with spaces stays one shell word.
    const std::string d = "'" + dir_ + "/";
    ca_file_ = dir_ + "/ca.pem";
    trusted_ = {dir_ + "/leaf.pem", dir_ + "/leaf.key"};
    self_signed_ = {dir_ + "/self.pem", dir_ + "/self.key"};
    run(std::string("openssl req -x509 ") + kKey + " -keyout " + d + "ca.key' -out " + d +
        "ca.pem' -days 2 -subj '/CN=Quorvane Test CA' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign");
    run(std::string("openssl req ") + kKey + " -keyout " + d + "leaf.key' -out " + d +
        "leaf.csr' -subj /CN=127.0.0.1");
    {
        // The inner block closes the stream, so the extensions are on disk before openssl reads
        // them.
        std::ofstream ext(dir_ + "/leaf.ext");
        ext << kNames << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    }
    run("openssl x509 -req -in " + d + "leaf.csr' -CA " + d + "ca.pem' -CAkey " + d +
        "ca.key' -CAcreateserial -out " + d + "leaf.pem' -days 2 -extfile " + d + "leaf.ext'");
    run(std::string("openssl req -x509 ") + kKey + " -keyout " + d + "self.key' -out " + d +
        "self.pem' -days 2 -subj /CN=127.0.0.1 -addext " + kNames);
}

TestCertificates::~TestCertificates() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace quorvane::test_server
