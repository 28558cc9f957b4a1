#pragma once
// Plain decimal text of a 32-bit float for messages that show a value to a person ("got 0.1"):
// never an exponent, and the shortest digits that read back as the same float, the nearest of
// them to the value where several are as short (to_chars' digits, so 3.4028235e38 is 34028235
// and 31 zeros; a fixed-notation writer would print the float's exact digits instead). This is
// its own rule: the JSON writer's float text (framework/json/writer.h) is a different one.
#include <concepts>
#include <string>
#include <string_view>

namespace vesk_math {

// Longest text: a minus sign, "0.", 44 zeros and 9 digits (the smallest subnormals).
inline constexpr std::size_t kMaxF32DecimalLength = 56;

// Writes the text into `buffer` and returns the part used.
std::string_view format_f32_decimal(float value, char (&buffer)[kMaxF32DecimalLength + 8]);

std::string f32_decimal(float value);

// Hands the text to `sink` in one call and returns what the sink returned, so the only
// failure is the sink's own (for example a std::expected<void, E> of a stream writer).
template <class Sink>
  requires std::invocable<Sink&, std::string_view>
auto write_f32_decimal(float value, Sink&& sink) {
  char buffer[kMaxF32DecimalLength + 8];
  return sink(format_f32_decimal(value, buffer));
}

}  // namespace vesk_math
