#include "core/engine/engine_label.h"

#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

namespace murmel {

namespace {

std::string hex128(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string out;
  while (v != 0) {
    out.insert(out.begin(), "0123456789abcdef"[static_cast<unsigned>(v & 0xF)]);
    v >>= 4;
  }
  return out;
}

}  // namespace

std::string engine_label(unsigned __int128 unix_nanos, std::uint32_t pid) {
  return hex128(unix_nanos) + fmt::format("{:x}", pid);
}

std::string fresh_engine_label() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return engine_label(nanos > 0 ? static_cast<unsigned __int128>(nanos) : 0, static_cast<std::uint32_t>(::getpid()));
}

std::string dictation_header(std::string_view label, std::int64_t id) { return fmt::format("{}-{}", label, id); }

}  // namespace murmel
