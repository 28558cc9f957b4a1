#pragma once
// A certificate authority made at run time for TLS tests, with server certificates issued by it.
// Nothing here is trusted by the system: a client accepts these servers only when a test hands
// it the CA certificate.
#include <expected>
#include <filesystem>
#include <string>

namespace vesk_loopback {

// A certificate and its private key, as PEM texts and as files holding those texts.
struct CertifiedKey {
  std::string cert_pem;
  std::string key_pem;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

struct TestCa {
  std::string cert_pem;  // the CA certificate to inject into a client's trusted roots
  std::filesystem::path cert_file;
  CertifiedKey server;       // issued by the CA for 127.0.0.1 and localhost
  CertifiedKey wrong_host;   // issued by the CA for another host name only
  CertifiedKey self_signed;  // for 127.0.0.1 and localhost, but issued by itself
};

// The name `wrong_host` is issued for.
inline constexpr const char* WRONG_HOST_NAME = "wrong-host.invalid";

// Makes a fresh CA and its certificates (P-256 keys, valid from an hour ago for a day) and writes
// them as PEM files into `dir`, which must exist. Fails with OpenSSL's or the file system's text.
std::expected<TestCa, std::string> make_test_ca(const std::filesystem::path& dir);

// The process's test CA: made on first use in a private temporary folder that is removed when the
// process ends. Stops the program when it cannot be made.
const TestCa& test_ca();

}  // namespace vesk_loopback
