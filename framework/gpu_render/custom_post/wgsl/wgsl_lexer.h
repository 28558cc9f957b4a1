#pragma once
// Tokens of a WGSL text. Comments (line and nested block ones) and blank space are dropped. A `<`
// that opens a template list and the `>` that closes it are told apart from the comparison and
// shift operators by WGSL's template-list discovery, so that `array<vec4<f32>>` closes twice and
// `a < b` stays a comparison; the parser never has to guess.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "framework/gpu_render/custom_post/wgsl/wgsl_span.h"

namespace vesk_render::wgsl {

enum class TokenKind : std::uint8_t { ident, int_literal, float_literal, punct, template_start, template_end, end };

struct Token {
  TokenKind kind = TokenKind::end;
  std::string_view text;
  std::uint32_t offset = 0;
  Span span() const { return {offset, static_cast<std::uint32_t>(text.size())}; }
};

// The tokens of `text`, ending with one `end` token; a character that starts no token, or an
// unterminated block comment, is an error at its position. The tokens view `text`.
std::expected<std::vector<Token>, Error> tokenize(std::string_view text);

}  // namespace vesk_render::wgsl
