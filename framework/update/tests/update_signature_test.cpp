#include "framework/update/update_signature.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/update/public_key.h"
#include "framework/update/strict_base64.h"
#include "framework/update/tests/update_test_support.h"

namespace vesk_update {
namespace {

using vesk_update_testing::base64;
using vesk_update_testing::key_pair;
using vesk_update_testing::raw_signature;
using vesk_update_testing::signature_text;

constexpr std::string_view kFeed = R"({"app_id": "ai.murmel.app", "version": "1.2.0"})";

// ℓ, the order of the base point, little-endian.
constexpr std::array<unsigned char, 32> kGroupOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// `signature` with ℓ added to S: the same point equation, but S is no longer reduced.
std::string with_order_added_to_s(std::string signature) {
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + kGroupOrder[i] + carry;
    signature[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return signature;
}

// R = the neutral point and S = k·a mod ℓ, with a the signer's secret scalar and
// k = SHA-512(R ‖ A ‖ message) mod ℓ. Then [S]B − [k]A = [ka]B − [k][a]B is the neutral point,
// which equals R: only the refusal of a small-order R stops it.
std::string neutral_r_signature(unsigned char seed_byte, const UpdatePublicKey& key, std::string_view message) {
  std::array<unsigned char, 32> seed;
  seed.fill(seed_byte);
  std::array<unsigned char, 64> expanded{};
  crypto_hash_sha512(expanded.data(), seed.data(), seed.size());
  std::array<unsigned char, 64> a_wide{};
  std::copy_n(expanded.begin(), 32, a_wide.begin());
  a_wide[0] &= 248;
  a_wide[31] &= 127;
  a_wide[31] |= 64;
  std::array<unsigned char, 32> a{};
  crypto_core_ed25519_scalar_reduce(a.data(), a_wide.data());

  std::array<unsigned char, 32> r{};
  r[0] = 1;
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, r.data(), r.size());
  crypto_hash_sha512_update(&state, key.bytes.data(), key.bytes.size());
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  std::array<unsigned char, 64> k_wide{};
  crypto_hash_sha512_final(&state, k_wide.data());
  std::array<unsigned char, 32> k{};
  crypto_core_ed25519_scalar_reduce(k.data(), k_wide.data());

  std::array<unsigned char, 32> s{};
  crypto_core_ed25519_scalar_mul(s.data(), k.data(), a.data());
  // The equation holds: [S]B = [k]A, so only the small-order rule can refuse this signature.
  std::array<unsigned char, 32> sb{};
  std::array<unsigned char, 32> ka{};
  EXPECT_EQ(crypto_scalarmult_ed25519_base_noclamp(sb.data(), s.data()), 0);
  EXPECT_EQ(crypto_scalarmult_ed25519_noclamp(ka.data(), k.data(), key.bytes.data()), 0);
  EXPECT_EQ(sb, ka);
  std::string signature(reinterpret_cast<const char*>(r.data()), r.size());
  signature.append(reinterpret_cast<const char*>(s.data()), s.size());
  return signature;
}

// The Base64 text with its last data character moved to the next one in the alphabet: it decodes
// to the same bytes, but the unused bits are no longer zero.
std::string with_trailing_bits(std::string text) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t last = text.find_last_not_of('=');
  text[last] = alphabet[alphabet.find(text[last]) + 1];
  return text;
}

TEST(UpdateSignatureTest, SignatureTable) {
  const auto pair = key_pair();
  const std::string good = signature_text(pair, kFeed);
  ASSERT_EQ(good.size(), 88u);
  ASSERT_EQ(good.substr(86), "==");
  std::string changed_feed(kFeed);
  changed_feed[10] ^= 1;
  const std::string raw = raw_signature(pair, kFeed);

  struct Case {
    std::string name;
    std::string signature;
    std::string message = std::string(kFeed);
    bool verified = false;
  };
  const std::vector<Case> cases = {
      {"valid", good, std::string(kFeed), true},
      {"valid with a trailing newline", good + "\n", std::string(kFeed), true},
      {"valid inside spaces and a no-break space", " \t" + good + "\xc2\xa0\r\n", std::string(kFeed), true},
      {"line break inside", good.substr(0, 40) + "\n" + good.substr(40)},
      {"padding left off", good.substr(0, 86)},
      {"non-zero trailing bits", with_trailing_bits(good)},
      {"63 bytes", base64(raw.substr(0, 63))},
      {"65 bytes", base64(raw + "x")},
      {"another key", signature_text(key_pair(8), kFeed)},
      {"one byte of the feed changed", good, changed_feed},
      {"order added to S", base64(with_order_added_to_s(raw))},
      {"neutral R", base64(neutral_r_signature(7, pair.public_key, kFeed))},
      {"invalid UTF-8", good + "\xff"},
      {"empty", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto result = verify_update_signature(pair.public_key, row.message, row.signature, "feed.json");
    if (row.verified) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(to_string(result.error()), "feed.json is not signed by this app's update key; it was not installed");
    }
  }
  // The trailing-bits text decodes to the very bytes of the signature with a lax decoder: only
  // the canonical rule refuses it.
  EXPECT_EQ(with_trailing_bits(good).substr(0, 85), good.substr(0, 85));
}

TEST(UpdateSignatureTest, StrictBase64Messages) {
  EXPECT_EQ(decode_strict_base64("QUJD").value(), "ABC");
  EXPECT_EQ(decode_strict_base64("QQ==").value(), "A");
  EXPECT_EQ(decode_strict_base64("").value(), "");
  EXPECT_EQ(decode_strict_base64("QU JD").error(), "invalid character at offset 2");
  EXPECT_EQ(decode_strict_base64("QQ").error(), "invalid padding or trailing bits");
  EXPECT_EQ(decode_strict_base64("QR==").error(), "invalid padding or trailing bits");
  EXPECT_EQ(decode_strict_base64("QQ===").error(), "invalid padding or trailing bits");
  EXPECT_EQ(decode_strict_base64("QQ==QUJD").error(), "invalid padding or trailing bits");
}

TEST(UpdateSignatureTest, PublicKeyParsing) {
  const auto pair = key_pair();
  const std::string text = base64(vesk_update_testing::bytes_of(pair.public_key));
  EXPECT_EQ(parse_update_public_key(" " + text + "\n").value(), pair.public_key);
  // A 65-character text would fit a 32-byte buffer badly: the length message must still win.
  EXPECT_EQ(to_string(parse_update_public_key(base64(std::string(48, 'k'))).error()),
            "update key: public key must be 32 bytes");
  EXPECT_EQ(to_string(parse_update_public_key("").error()), "update key: public key must be 32 bytes");
}

Artifact artifact_for(std::string_view bytes, const vesk_update_testing::KeyPair& pair) {
  return Artifact{"a.pkg", ArtifactKind::bundle, bytes.size(), blake3_hex(bytes), signature_text(pair, bytes)};
}

TEST(UpdateSignatureTest, ArtifactChecksInOrder) {
  const auto pair = key_pair();
  const std::string bytes = "0123456789";
  const Artifact good = artifact_for(bytes, pair);
  EXPECT_TRUE(check_artifact(good, bytes, pair.public_key).has_value());
  // The empty input's BLAKE3 digest, from the reference.
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");

  Artifact wrong_size = good;
  wrong_size.size = 10;
  wrong_size.blake3 = std::string(64, '0');
  EXPECT_EQ(to_string(check_artifact(wrong_size, bytes.substr(0, 9), pair.public_key).error()),
            "a.pkg is 9 bytes, the feed says 10");

  Artifact upper = good;
  for (char& c : upper.blake3) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper.blake3, good.blake3);
  EXPECT_EQ(to_string(check_artifact(upper, bytes, pair.public_key).error()), "a.pkg does not match its hash");

  Artifact unsigned_artifact = good;
  unsigned_artifact.signature = signature_text(key_pair(8), bytes);
  const auto refused = check_artifact(unsigned_artifact, bytes, pair.public_key);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (UpdateError{UpdateError::NotSigned{"a.pkg"}}));
  EXPECT_EQ(to_string(refused.error()), "a.pkg is not signed by this app's update key; it was not installed");
}

}  // namespace
}  // namespace vesk_update
