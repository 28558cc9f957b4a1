/*
 * Builds X.509 certificates with OpenSSL, signs them, and keeps each as PEM text in memory and as
 * a file. make_test_ca creates the CA first, then passes its certificate and key to certified,
 * which takes a server certificate through key creation, issue, PEM encoding and write_file.
 * Failures travel upward as std::unexpected strings, and the first one ends the run. The CA's
 * private key lives only inside make_test_ca, so nothing more can be issued under that CA once it
 * returns. test_ca keeps one such set in a lazily built static object.
 */
#include "framework/loopback/test_ca.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "framework/base/fatal.h"

namespace vesk_loopback {
namespace {

// unique_ptr skips its deleter for a null pointer, so the result of a failed OpenSSL call can go
// straight into Key, Cert or Bio and be tested afterwards.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Takes the oldest entry of the thread's OpenSSL error queue, then drops the rest so that a later
// failure is not explained by a stale entry. With an empty queue the result is just `what`.
std::string openssl_error(const char* what) {
  std::string text = what;
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return text;
}

std::expected<Key, std::string> new_key() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return std::unexpected(openssl_error("could not make a test key"));
  return key;
}

// The context names the subject and issuer certificates, from which values such as "hash" and
// "keyid:always" are computed. X509_add_ext stores a copy, so `ext` is freed here whether or not
// adding it worked.
bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Holds borrowed pointers: the strings must outlive the call to issue.
struct CertSpec {
  const char* common_name;
  const char* subject_alt_names;  // nullptr for the CA
  bool is_ca;
};

// Issues a certificate for `key` signed by `issuer_key`; `issuer` null means self-issued.
std::expected<Cert, std::string> issue(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  if (!cert) return std::unexpected(openssl_error("could not make a test certificate"));
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return std::unexpected(openssl_error("no random serial"));
  serial[0] &= 0x7f;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // The window is 25 hours wide: 3600 seconds back, which absorbs small clock differences, and
  // 86400 seconds ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  // The key has to be in place before the subject key identifier is added below, since "hash" is
  // computed from it.
  X509_set_pubkey(cert.get(), key);
  // The name belongs to the certificate: entries added through this pointer change the subject in
  // place, and it must not be freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vesk loopback tests"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.common_name), -1,
                             -1, 0);
  // A self-issued certificate is its own issuer, so its subject must be complete before it is
  // copied into the issuer field.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

  // Once one extension fails, the && chain skips the others, so the error queue still describes
  // that failure.
  bool ok = true;
  if (spec.is_ca) {
    ok = ok && add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    ok = ok && add_ext(cert.get(), signer, NID_subject_alt_name, spec.subject_alt_names);
  }
  ok = ok && add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
  // "keyid:always" copies the issuer's subject key identifier and fails if there is none, which is
  // why the CA gets one too.
  if (issuer) ok = ok && add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!ok) return std::unexpected(openssl_error("could not add a certificate extension"));
  // Signing comes last because the signature covers everything set above. X509_sign returns the
  // signature's length, so 0 means failure.
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) {
    return std::unexpected(openssl_error("could not sign a test certificate"));
  }
  return cert;
}

// The BIO keeps ownership of the bytes behind `data`, so they are copied out before the caller's
// Bio is destroyed.
std::expected<std::string, std::string> bio_text(BIO* bio) {
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  if (len < 0) return std::unexpected(std::string("could not read a PEM buffer"));
  return std::string(data, static_cast<std::size_t>(len));
}

std::expected<std::string, std::string> cert_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::unexpected(openssl_error("PEM of a certificate"));
  return bio_text(bio.get());
}

std::expected<std::string, std::string> key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // With no cipher and no passphrase the key is written unencrypted, so a server can load it
  // without a password callback.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::unexpected(openssl_error("PEM of a key"));
  }
  return bio_text(bio.get());
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // A failed open, write or final flush leaves the stream in a failed state, so one check after
  // close covers all three.
  if (!out) return std::unexpected("could not write `" + path.string() + "`");
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  return {};
}

std::expected<CertifiedKey, std::string> certified(const CertSpec& spec, X509* issuer, EVP_PKEY* issuer_key,
                                                   const std::filesystem::path& dir, const std::string& stem) {
  auto key = new_key();
  if (!key) return std::unexpected(key.error());
  // Without an issuer the new key signs its own certificate and `issuer_key` is ignored.
  auto cert = issue(spec, key->get(), issuer, issuer ? issuer_key : key->get());
  if (!cert) return std::unexpected(cert.error());
  CertifiedKey out;
  // Both PEM texts are made before either file is written, so an encoding failure leaves nothing
  // of this pair on disk.
  auto c = cert_pem(cert->get());
  if (!c) return std::unexpected(c.error());
  auto k = key_pem(key->get());
  if (!k) return std::unexpected(k.error());
  out.cert_pem = std::move(*c);
  out.key_pem = std::move(*k);
  out.cert_file = dir / (stem + ".pem");
  out.key_file = dir / (stem + ".key");
  if (auto w = write_file(out.cert_file, out.cert_pem); !w) return std::unexpected(w.error());
  if (auto w = write_file(out.key_file, out.key_pem); !w) return std::unexpected(w.error());
  return out;
}

// Owns the temporary folder of the process's CA and removes it at exit.
struct ProcessCa {
  std::filesystem::path dir;
  TestCa ca;

  ProcessCa() {
    // mkdtemp overwrites the six X characters in place, so it needs a mutable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data())) vesk::fatal("vesk_loopback: could not make a folder for the test CA");
    dir = pattern;
    auto made = make_test_ca(dir);
    if (!made) vesk::fatal("vesk_loopback: could not make the test CA: " + made.error());
    ca = std::move(*made);
  }
  ~ProcessCa() {
    // The error_code overload reports failure without throwing, as a destructor must not let an
    // exception out.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

std::expected<TestCa, std::string> make_test_ca(const std::filesystem::path& dir) {
  auto ca_key = new_key();
  if (!ca_key) return std::unexpected(ca_key.error());
  auto ca_cert = issue({"vesk loopback test CA", nullptr, true}, ca_key->get(), nullptr, ca_key->get());
  if (!ca_cert) return std::unexpected(ca_cert.error());

  TestCa out;
  auto pem = cert_pem(ca_cert->get());
  if (!pem) return std::unexpected(pem.error());
  out.cert_pem = std::move(*pem);
  out.cert_file = dir / "ca.pem";
  if (auto w = write_file(out.cert_file, out.cert_pem); !w) return std::unexpected(w.error());

  // CertSpec only borrows its strings, so this one needs a name that lives past the call to
  // certified.
  const std::string wrong_san = std::string("DNS:") + WRONG_HOST_NAME;
  auto server = certified({"localhost", "IP:127.0.0.1,DNS:localhost", false}, ca_cert->get(), ca_key->get(), dir,
                          "server");
  if (!server) return std::unexpected(server.error());
  auto wrong = certified({WRONG_HOST_NAME, wrong_san.c_str(), false}, ca_cert->get(), ca_key->get(), dir,
                         "wrong-host");
  if (!wrong) return std::unexpected(wrong.error());
  // Carries the same names as `server`, so the two differ for a client in who issued them and not
  // in the host they match.
  auto self = certified({"localhost", "IP:127.0.0.1,DNS:localhost", false}, nullptr, nullptr, dir, "self-signed");
  if (!self) return std::unexpected(self.error());
  out.server = std::move(*server);
  out.wrong_host = std::move(*wrong);
  out.self_signed = std::move(*self);
  return out;
}

const TestCa& test_ca() {
  // Initialised once, even when several threads arrive together. The reference stays valid until
  // static objects are destroyed at exit.
  static ProcessCa process;
  return process.ca;
}

}  // namespace vesk_loopback
