/*
 * Turns a domain and an ordered list of byte strings into one unambiguous byte string, and that
 * string into a 16-byte identifier. Both derive_id128 forms go through id_hash_input, which checks
 * the domain before it writes anything. Nothing is kept between calls. A change to the tag, an
 * integer width or the field order changes the derived ids.
 */
#include "framework/identity/derive.h"

#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/identity/blake3_hash.h"
#include "framework/identity/lower_ascii.h"

namespace vesk_identity {

namespace {

// The length is given because the literal holds zero bytes; without it the view would end after
// "VESK".
constexpr std::string_view kTag{"VESK\0ID\0V1", 10};

void check_domain(std::string_view domain) {
  bool valid = !domain.empty() && is_lower(domain.front());
  for (char c : domain) {
    if (!(is_lower(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-')) valid = false;
  }
  if (!valid) vesk::fatal(fmt::format("identity domain `{}` must match [a-z][a-z0-9_.-]*", domain));
}

template <class Int>
void append_big_endian(std::string& out, Int value) {
  // The shift is a signed int so that the loop can end below zero. A 32-bit 16 is written as 00 00
  // 00 10.
  for (int shift = static_cast<int>(sizeof(Int)) * 8 - 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

}  // namespace

std::string id_hash_input(std::string_view domain, std::span<const std::string_view> parts) {
  check_domain(domain);
  std::string out;
  // Only a size hint: the parts' own bytes are not counted, so the string may still grow.
  out.reserve(domain.size() + 8 * parts.size() + 22);
  out += kTag;
  append_big_endian(out, static_cast<std::uint32_t>(domain.size()));
  out += domain;
  append_big_endian(out, static_cast<std::uint32_t>(parts.size()));
  for (std::string_view part : parts) {
    // The length before each part keeps ("ab", "c") and ("a", "bc") apart.
    append_big_endian(out, static_cast<std::uint64_t>(part.size()));
    out += part;
  }
  return out;
}

std::string id_hash_input(std::string_view domain, std::initializer_list<std::string_view> parts) {
  return id_hash_input(domain, std::span<const std::string_view>(parts.begin(), parts.size()));
}

Id128 derive_id128(std::string_view domain, std::span<const std::string_view> parts) {
  const Blake3Digest digest = blake3_digest(id_hash_input(domain, parts));
  Id128 id;
  std::memcpy(id.bytes.data(), digest.data(), id.bytes.size());
  return id;
}

Id128 derive_id128(std::string_view domain, std::initializer_list<std::string_view> parts) {
  return derive_id128(domain, std::span<const std::string_view>(parts.begin(), parts.size()));
}

}  // namespace vesk_identity
