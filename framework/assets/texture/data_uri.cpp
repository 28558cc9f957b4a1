/*
 * Turns base64 data URIs into bytes. decode_data_uri splits the text at the first comma, requires
 * ";base64" directly before it, strips whitespace from the payload and hands the rest to
 * decode_base64. Text without the "data:" prefix gives NotDataUri, while a URI that breaks a later
 * rule gives DataUriFailure with the reason. No state is kept between calls.
 */
#include "framework/assets/texture/data_uri.h"

#include <fmt/format.h>

namespace vesk_assets::texture {
namespace {

int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string strip_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') out.push_back(c);
  }
  return out;
}

std::variant<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  std::size_t symbols = text.size();
  while (symbols > 0 && text[symbols - 1] == '=') --symbols;
  const std::size_t padding = text.size() - symbols;
  // A final group holds 2 or 3 symbols when padded; padding that does not complete a group of
  // four, or a group of one symbol, cannot come from any byte string.
  if (symbols % 4 == 1) return fmt::format("length {} leaves a single symbol in the last group", symbols);
  if (padding > 0 && (padding > 2 || (symbols + padding) % 4 != 0)) {
    return fmt::format("{} trailing \"=\" do not complete the last group", padding);
  }
  std::vector<std::uint8_t> bytes;
  // Each full group gives three bytes; a last group of 2 or 3 symbols gives 1 or 2 more, which the
  // extra 2 covers.
  bytes.reserve(symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    const int value = symbol_value(text[i]);
    if (value < 0) return fmt::format("byte 0x{:02x} at offset {} is not a base64 symbol", static_cast<unsigned char>(text[i]), i);
    // For "TQ==", T is 19 and Q is 16, so bits becomes 19 * 64 + 16 = 1232 with 12 bits held; 1232
    // >> 4 gives byte 77 and the 4 bits left are zero. "TR==" would leave a 1 there and be refused
    // after the loop.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  if (bits != 0) return std::string("the last symbol has bits set past the data");
  return bytes;
}

DataUriResult decode_data_uri(std::string_view text) {
  if (text.size() < 5 || !text.starts_with("data:")) return NotDataUri{};
  const std::size_t comma = text.find(',', 5);
  if (comma == std::string_view::npos) return DataUriFailure{"data URI has no comma"};
  // The shortest accepted prefix is "data:;base64,", whose comma is at 12; the length test also
  // keeps comma - 7 from reaching into "data:".
  if (comma < 5 + 7 || text.substr(comma - 7, 7) != ";base64") {
    return DataUriFailure{"only base64 data URIs are supported"};
  }
  auto decoded = decode_base64(strip_ascii_whitespace(text.substr(comma + 1)));
  if (auto* failure = std::get_if<std::string>(&decoded)) return DataUriFailure{fmt::format("invalid base64: {}", *failure)};
  return DataUriBytes{std::move(std::get<std::vector<std::uint8_t>>(decoded))};
}

}  // namespace vesk_assets::texture
