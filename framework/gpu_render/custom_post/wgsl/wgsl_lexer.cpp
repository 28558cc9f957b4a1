#include "framework/gpu_render/custom_post/wgsl/wgsl_lexer.h"

#include <array>
#include <string>

namespace vesk_render::wgsl {

namespace wgsl_lexer_detail {

// Bytes from 0x80 belong to identifiers: WGSL takes Unicode identifiers, and the device's
// compiler checks which code points they hold.
bool is_ident_start(unsigned char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Longest first, so that the first match is the longest.
constexpr std::array<std::string_view, 21> kCompound = {
    ">>=", "<<=", "->", "&&", "||", "==", "!=", "<=", ">=", "<<", ">>",
    "++",  "--",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
};
constexpr std::string_view kSingle = "()[]{},;:.@=<>+-*/%&|^!~";

// A numeric literal at `i`: its length and whether it is a float. WGSL's suffixes are part of it:
// `i`/`u` on integers, `f`/`h` on floats (and on a decimal integer, which makes it a float).
std::pair<std::size_t, bool> scan_number(std::string_view s, std::size_t i) {
  const std::size_t start = i;
  bool is_float = false;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    while (i < s.size() && is_hex(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      is_float = true;
      ++i;
      while (i < s.size() && is_hex(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'p' || s[i] == 'P')) {
      is_float = true;
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && is_digit(s[i])) ++i;
    }
    if (i < s.size()) {
      if (!is_float && (s[i] == 'i' || s[i] == 'u')) ++i;
      else if (is_float && (s[i] == 'f' || s[i] == 'h')) ++i;
    }
    return {i - start, is_float};
  }
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    is_float = true;
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && is_digit(s[j])) {
      is_float = true;
      i = j;
      while (i < s.size() && is_digit(s[i])) ++i;
    }
  }
  if (i < s.size()) {
    if (s[i] == 'f' || s[i] == 'h') {
      is_float = true;
      ++i;
    } else if (!is_float && (s[i] == 'i' || s[i] == 'u')) {
      ++i;
    }
  }
  return {i - start, is_float};
}

// An assignment (plain or compound), or a token no template list can span.
bool ends_pending(std::string_view p) {
  if (p == ";" || p == "{" || p == ":") return true;
  if (p == "==" || p == "!=" || p == "<=" || p == ">=") return false;
  return p.ends_with("=");
}

// WGSL's template-list discovery over the tokens: an identifier directly followed by `<` may open
// a list, which a `>` at the same nesting depth closes; an assignment, `;`, `{` or `:` ends every
// pending candidate, `&&` and `||` those at the current depth, and a closing bracket those inside
// it. A `>>`, `>=` or `>>=` whose first `>` closes a list is split there.
std::vector<Token> mark_templates(std::vector<Token> in) {
  struct Pending {
    std::size_t token;
    int depth;
  };
  std::vector<Token> out;
  out.reserve(in.size());
  std::vector<Pending> pending;
  int depth = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    Token t = in[i];
    for (;;) {
      if (t.kind == TokenKind::punct && !t.text.empty() && t.text[0] == '>' && !pending.empty() &&
          pending.back().depth == depth) {
        out[pending.back().token].kind = TokenKind::template_start;
        pending.pop_back();
        out.push_back({TokenKind::template_end, t.text.substr(0, 1), t.offset});
        if (t.text.size() == 1) break;
        t = {TokenKind::punct, t.text.substr(1), t.offset + 1};
        continue;  // the rest may close another list, or is an operator
      }
      if (t.kind == TokenKind::punct) {
        if (t.text == "<" && !out.empty() && out.back().kind == TokenKind::ident) {
          pending.push_back({out.size(), depth});
        } else if (t.text == "(" || t.text == "[") {
          ++depth;
        } else if (t.text == ")" || t.text == "]") {
          while (!pending.empty() && pending.back().depth >= depth) pending.pop_back();
          depth = depth > 0 ? depth - 1 : 0;
        } else if (ends_pending(t.text)) {
          depth = 0;
          pending.clear();
        } else if (t.text == "&&" || t.text == "||") {
          while (!pending.empty() && pending.back().depth == depth) pending.pop_back();
        }
      }
      out.push_back(t);
      break;
    }
  }
  return out;
}

}  // namespace wgsl_lexer_detail

std::expected<std::vector<Token>, Error> tokenize(std::string_view text) {
  using namespace wgsl_lexer_detail;
  std::vector<Token> tokens;
  std::size_t i = 0;
  const auto at = [&](std::size_t n) { return static_cast<std::uint32_t>(n); };
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t start = i;
      int nesting = 0;
      do {
        if (text.compare(i, 2, "/*") == 0) {
          ++nesting;
          i += 2;
        } else if (text.compare(i, 2, "*/") == 0) {
          --nesting;
          i += 2;
        } else {
          ++i;
        }
      } while (nesting > 0 && i < text.size());
      if (nesting > 0) return std::unexpected(Error{"unterminated block comment", Span{at(start), 2}});
      continue;
    }
    if (is_ident_start(c)) {
      const std::size_t start = i;
      while (i < text.size() && is_ident_char(static_cast<unsigned char>(text[i]))) ++i;
      tokens.push_back({TokenKind::ident, text.substr(start, i - start), at(start)});
      continue;
    }
    if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(static_cast<unsigned char>(text[i + 1])))) {
      const auto [length, is_float] = scan_number(text, i);
      tokens.push_back({is_float ? TokenKind::float_literal : TokenKind::int_literal, text.substr(i, length), at(i)});
      i += length;
      continue;
    }
    bool matched = false;
    for (std::string_view op : kCompound) {
      if (text.compare(i, op.size(), op) == 0) {
        tokens.push_back({TokenKind::punct, text.substr(i, op.size()), at(i)});
        i += op.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (kSingle.find(static_cast<char>(c)) != std::string_view::npos) {
      tokens.push_back({TokenKind::punct, text.substr(i, 1), at(i)});
      ++i;
      continue;
    }
    return std::unexpected(
        Error{"invalid character found: `" + std::string(1, static_cast<char>(c)) + "`", Span{at(i), 1}});
  }
  tokens = mark_templates(std::move(tokens));
  tokens.push_back({TokenKind::end, text.substr(text.size()), at(text.size())});
  return tokens;
}

}  // namespace vesk_render::wgsl
