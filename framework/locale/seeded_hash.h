#pragma once
// String hashing with a key drawn once per process, so that texts chosen to collide cannot slow
// the message maps down from outside. Transparent: lookups take a string_view without a copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk_locale {

// The per-process key (random, drawn on first use).
std::uint64_t process_hash_key();

struct SeededHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept;
  std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
  std::size_t operator()(const char* text) const noexcept { return (*this)(std::string_view(text)); }
};

}  // namespace vesk_locale
