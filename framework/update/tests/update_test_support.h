#pragma once
// Shared by the update client's tests: a fixed key pair, signing, Base64, a configuration, and an
// in-memory fetcher that keeps a log of its calls.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "framework/base/clock.h"
#include "framework/update/fetcher.h"
#include "framework/update/sodium_library.h"
#include "framework/update/update_shared.h"

namespace vesk_update_testing {

struct KeyPair {
  vesk_update::UpdatePublicKey public_key;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

// The same key pair on every run, from a seed of one repeated byte.
inline KeyPair key_pair(unsigned char seed_byte = 7) {
  vesk_update::ensure_sodium();
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed;
  seed.fill(seed_byte);
  KeyPair pair;
  crypto_sign_seed_keypair(pair.public_key.bytes.data(), pair.secret_key.data(), seed.data());
  return pair;
}

inline std::string base64(std::string_view bytes) {
  vesk_update::ensure_sodium();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

inline std::string bytes_of(const vesk_update::UpdatePublicKey& key) {
  return std::string(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
}

// The fixed public key as vesk-update.json writes it.
inline std::string public_key_text() { return base64(bytes_of(key_pair().public_key)); }

// The raw 64-byte detached signature of `message`.
inline std::string raw_signature(const KeyPair& pair, std::string_view message) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       pair.secret_key.data());
  return signature;
}

inline std::string signature_text(const KeyPair& pair, std::string_view message) {
  return base64(raw_signature(pair, message));
}

inline vesk_update::UpdateConfig test_config(const vesk_update::UpdatePublicKey& key,
                                             std::string feed_url = "http://h/u") {
  vesk_update::UpdateConfig config;
  config.app_id = "ai.murmel.app";
  config.version = "1.0.0";
  config.feed_url = std::move(feed_url);
  config.public_key = key;
  return config;
}

inline std::shared_ptr<vesk_update::UpdateShared> make_shared_state(vesk_update::UpdateConfig config,
                                                                    vesk_update::Saved saved = {}) {
  return std::make_shared<vesk_update::UpdateShared>(std::move(config), std::move(saved),
                                                     std::make_shared<vesk::ManualClock>());
}

// Serves bodies from a table by URL, honours the byte limit as a real fetcher must, reports
// progress in steps of `step` bytes, and logs every call with the phase seen at that moment.
class MemoryFetcher {
 public:
  struct Call {
    std::string url;
    std::uint64_t byte_limit = 0;
    vesk_update::UpdatePhase phase_at_call = vesk_update::UpdatePhase::Initial;
  };

  std::map<std::string, std::string> bodies;
  std::uint64_t step = 1'000'000;
  std::vector<Call> calls;
  std::shared_ptr<vesk_update::UpdateShared> observed;  // whose phase the log records

  vesk_update::Fetcher fetcher() {
    return [this](std::string_view url, std::uint64_t limit, const vesk_update::FetchProgress& progress)
               -> std::expected<std::string, vesk_update::UpdateError> {
      Call call{std::string(url), limit, vesk_update::UpdatePhase::Initial};
      if (observed) {
        std::lock_guard lock(observed->state_mutex);
        call.phase_at_call = observed->state.phase;
      }
      calls.push_back(call);
      const auto found = bodies.find(std::string(url));
      if (found == bodies.end()) {
        return std::unexpected(vesk_update::UpdateError{vesk_update::UpdateError::Download{fmt::format("{}: not found", url)}});
      }
      const std::string& body = found->second;
      std::uint64_t sent = 0;
      while (sent < body.size()) {
        sent = std::min<std::uint64_t>(body.size(), sent + step);
        if (sent > limit) {
          return std::unexpected(vesk_update::UpdateError{
              vesk_update::UpdateError::Download{fmt::format("{}: longer than {} bytes", url, limit)}});
        }
        progress(sent);
      }
      if (body.empty()) progress(0);
      return body;
    };
  }
};

}  // namespace vesk_update_testing
