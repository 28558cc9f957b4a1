#include "framework/update/strict_base64.h"

#include <sodium.h>

#include <fmt/format.h>

#include "framework/update/sodium_library.h"

namespace vesk_update {

std::expected<std::string, std::string> decode_strict_base64(std::string_view text) {
  ensure_sodium();
  // libsodium says only that decoding failed; the alphabet is checked first so that the message
  // can say where a stray character is.
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  if (const auto stray = text.find_first_not_of(alphabet); stray != std::string_view::npos) {
    return std::unexpected(fmt::format("invalid character at offset {}", stray));
  }
  // Sized from the text, never from the length the caller wants: a buffer that is too small makes
  // the call fail, and an over-long key or signature must fail on its length, not here.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No ignored characters, and no end pointer: then the call also refuses anything left over.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected(std::string("invalid padding or trailing bits"));
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace vesk_update
