#include "core/dictation/speech_error.h"

#include <string_view>

#include "framework/base/overloaded.h"
#include "framework/base/peer_text.h"

namespace murmel {

namespace {

// Whole units plus the fraction of `rem` over `unit`, with trailing zeros dropped.
std::string with_fraction(std::uint64_t whole, std::uint64_t rem, std::uint64_t unit, std::string_view suffix) {
  std::string out = fmt::format("{}", whole);
  if (rem != 0) {
    out += '.';
    for (std::uint64_t step = unit / 10; rem != 0 && step != 0; step /= 10) {
      out += static_cast<char>('0' + rem / step);
      rem %= step;
    }
  }
  out += suffix;
  return out;
}

}  // namespace

std::string compact_duration(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return "0ns";
  const auto ns = static_cast<std::uint64_t>(duration.count());
  constexpr std::uint64_t per_s = 1'000'000'000, per_ms = 1'000'000, per_us = 1'000;
  if (ns >= per_s) return with_fraction(ns / per_s, ns % per_s, per_s, "s");
  if (ns >= per_ms) return with_fraction(ns / per_ms, ns % per_ms, per_ms, "ms");
  if (ns >= per_us) return with_fraction(ns / per_us, ns % per_us, per_us, "\u00b5s");
  return fmt::format("{}ns", ns);
}

std::string to_string(const SpeechError& error) {
  using E = SpeechError;
  // Every text here may hold a service's own words (a close reason, an error message, a piece of a
  // body): each goes through peer_text, so that it stays one bounded line in the log and the history.
  using vesk::peer_text;
  return std::visit(
      vesk::Overloaded{
          [](const E::Connect& e) {
            return fmt::format("could not connect to the speech service: {}", peer_text(e.text));
          },
          [](const E::Credentials& e) {
            return fmt::format("the speech service refused the credentials: {}", peer_text(e.text));
          },
          [](const E::Reported& e) {
            return fmt::format("the speech service reported {}: {}", peer_text(e.code), peer_text(e.message));
          },
          [](const E::Unexpected& e) {
            return fmt::format("unexpected message from the speech service: {}", peer_text(e.text));
          },
          [](const E::Closed& e) { return fmt::format("the speech connection closed: {}", peer_text(e.text)); },
          [](const E::Timeout& e) {
            return fmt::format("the speech service did not answer within {}", compact_duration(e.duration));
          },
          [](const E::Http& e) {
            return fmt::format("the speech service returned HTTP {}: {}", e.status, peer_text(e.body));
          },
      },
      error.kind);
}

std::string speech_failure_text(const SpeechError& error) {
  if (const auto* reported = std::get_if<SpeechError::Reported>(&error.kind);
      reported != nullptr && reported->code == "model_not_available") {
    return "the speech service isn't available right now; the audio is kept in History to retry later";
  }
  return "transcription failed: " + to_string(error);
}

}  // namespace murmel
