/*
 * Turns message text into an Mf2Message and lists the arguments such a message reads. The text is
 * decoded to characters, then a recursive-descent parser decides between a simple pattern and a
 * complex message made of declarations followed by a quoted body or a `.match`. The parse steps
 * share one cursor, one message under construction and one error, and pass failure up as false.
 * Declarations are stored already resolved to the argument they read, which `.match` relies on to
 * check its selectors and message_variables to find names with a single lookup.
 */
#include "framework/locale/mf2.h"

#include <algorithm>
#include <set>
#include <utility>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/text/char_class.h"

namespace vesk_locale {
namespace {

constexpr std::u32string_view known_functions[] = {U"number", U"integer", U"currency", U"string"};

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) vesk::append_utf8(out, c);
  return out;
}

// Digits, `-` and `.` are allowed in first place too, so this also reads unquoted variant keys and
// option values such as `1` or `-2.5`.
bool is_name_char(char32_t c) {
  return c == U'-' || c == U'.' || c == U'_' || vesk_text::is_letter_or_digit(c);
}

// The message is decoded once and the cursor is an index into its characters, which is also what
// every error position counts. Each step returns false once `error` is set; nothing after the
// first error runs.
class Parser {
 public:
  explicit Parser(std::u32string chars) : chars_(std::move(chars)) {}

  // Moves the message or the error out of the parser, so a Parser serves for one parse.
  std::expected<Mf2Message, Mf2Error> parse() {
    if (!parse_message()) return std::unexpected(std::move(error_));
    return std::move(message_);
  }

 private:
  bool at_end() const { return pos_ >= chars_.size(); }
  char32_t peek() const { return at_end() ? U'\0' : chars_[pos_]; }
  bool peek_is(char32_t c) const { return !at_end() && chars_[pos_] == c; }
  // The subtraction cannot wrap: the cursor moves only past characters already checked to exist,
  // so it never exceeds the size.
  bool looking_at(std::u32string_view word) const {
    return chars_.size() - pos_ >= word.size() && std::u32string_view(chars_).substr(pos_, word.size()) == word;
  }

  // Returns false so that a step can record the error and stop in one `return fail(...)`.
  bool fail(std::string message, std::size_t position) {
    error_ = Mf2Error{std::move(message), position};
    return false;
  }

  void skip_white_space() {
    while (!at_end() && vesk::is_white_space(chars_[pos_])) ++pos_;
  }

  // On a mismatch the cursor stays put, and the error points at where the literal should have
  // begun.
  bool expect(std::u32string_view literal) {
    if (!looking_at(literal)) return fail(fmt::format("expected `{}`", encode(literal)), pos_);
    pos_ += literal.size();
    return true;
  }

  bool parse_name(std::string& out) {
    const std::size_t start = pos_;
    while (!at_end() && is_name_char(chars_[pos_])) ++pos_;
    if (pos_ == start) return fail("expected a name", pos_);
    out = encode(std::u32string_view(chars_).substr(start, pos_ - start));
    return true;
  }

  bool parse_variable(std::string& out) { return expect(U"$") && parse_name(out); }

  // A literal between bars: every character up to the next `|`, without escapes.
  bool parse_bar_literal(std::string& out) {
    ++pos_;  // the opening bar
    const std::size_t start = pos_;
    while (!at_end() && chars_[pos_] != U'|') ++pos_;
    out = encode(std::u32string_view(chars_).substr(start, pos_ - start));
    return expect(U"|");
  }

  // The annotation is optional: without a `:` this succeeds and leaves `out` empty, having
  // consumed only white space. `out` is set only after the whole option list has been read.
  bool parse_annotation(std::optional<Mf2Annotation>& out) {
    skip_white_space();
    if (!peek_is(U':')) return true;
    ++pos_;
    const std::size_t name_start = pos_;
    std::string function;
    if (!parse_name(function)) return false;
    const auto written = std::u32string_view(chars_).substr(name_start, pos_ - name_start);
    if (std::find(std::begin(known_functions), std::end(known_functions), written) == std::end(known_functions)) {
      // The position is just after the name: `{$n :foo}` reports character 8, the `}`.
      return fail(fmt::format("unknown function `:{}`; supported: :number, :integer, :currency, :string", function),
                  pos_);
    }
    Mf2Annotation annotation{std::move(function), {}};
    for (;;) {
      skip_white_space();
      // An option name must begin with a letter. Anything else ends the list without an error
      // here, and the caller's check for `}` then rejects what does not belong: `{$n :number 2}`
      // fails at the `2`, character 12.
      if (at_end() || !vesk_text::is_alphabetic(chars_[pos_])) break;
      std::string option;
      if (!parse_name(option)) return false;
      skip_white_space();
      if (!expect(U"=")) return false;
      skip_white_space();
      std::string value;
      if (peek_is(U'|')) {
        if (!parse_bar_literal(value)) return false;
      } else if (peek_is(U'$')) {
        return fail("an option value cannot be a variable", pos_);
      } else if (!parse_name(value)) {
        return false;
      }
      annotation.options.insert_or_assign(std::move(option), std::move(value));
    }
    out = std::move(annotation);
    return true;
  }

  // After the `{` of a placeholder, through its `}`.
  bool parse_placeholder(Mf2Pattern& pattern) {
    skip_white_space();
    if (peek_is(U'#') || peek_is(U'/')) return fail("markup is not supported", pos_);
    if (!peek_is(U'$')) return fail("a placeholder starts with a variable, `{$name}`", pos_);
    Mf2Placeholder placeholder;
    if (!parse_variable(placeholder.variable) || !parse_annotation(placeholder.annotation)) return false;
    skip_white_space();
    if (!expect(U"}")) return false;
    pattern.emplace_back(std::move(placeholder));
    return true;
  }

  // A pattern from the cursor: a quoted one ends at `}}`, an unquoted one at the end of the text.
  bool parse_pattern(bool quoted, Mf2Pattern& pattern) {
    // Collects plain and escaped characters alike, so `a\{b` becomes one text part, "a{b". It is
    // flushed only before a placeholder and at the end of the pattern, which keeps the parts in
    // order and never stores an empty text.
    std::u32string buffer;
    auto flush = [&] {
      if (!buffer.empty()) pattern.emplace_back(Mf2Text{encode(buffer)});
      buffer.clear();
    };
    while (!at_end()) {
      const char32_t c = chars_[pos_];
      if (c == U'\\') {
        const std::size_t after = pos_ + 1;
        const char32_t next = after < chars_.size() ? chars_[after] : U'\0';
        // A backslash at the very end of the text also lands here, with the position one past the
        // last character.
        if (after >= chars_.size() || (next != U'\\' && next != U'{' && next != U'|' && next != U'}')) {
          return fail("`\\` escapes only `\\`, `{`, `}` and `|`", after);
        }
        buffer.push_back(next);
        pos_ += 2;
      } else if (c == U'{') {
        flush();
        ++pos_;
        if (!parse_placeholder(pattern)) return false;
      } else if (c == U'}') {
        // A placeholder has already consumed its own `}`, so in `{{Hi {$name}}}` the first of the
        // three closes the placeholder and the other two end the pattern. Unquoted text has no
        // closing pair, so there an unescaped `}` is refused even when doubled.
        if (quoted && pos_ + 1 < chars_.size() && chars_[pos_ + 1] == U'}') {
          pos_ += 2;
          flush();
          return true;
        }
        return fail("a lone `}` must be written `\\}`", pos_);
      } else {
        buffer.push_back(c);
        ++pos_;
      }
    }
    if (quoted) return fail("unterminated `{{`", pos_);
    flush();
    return true;
  }

  bool parse_input() {
    pos_ += 6;  // ".input"
    skip_white_space();
    if (!expect(U"{")) return false;
    skip_white_space();
    std::string name;
    Mf2Declaration declaration;
    if (!parse_variable(name) || !parse_annotation(declaration.annotation)) return false;
    skip_white_space();
    if (!expect(U"}")) return false;
    // Copied before `name` is moved into the map as the key. An `.input` variable reads the
    // argument of its own name, and a repeated declaration replaces the earlier one.
    declaration.source = name;
    message_.declarations.insert_or_assign(std::move(name), std::move(declaration));
    return true;
  }

  bool parse_local() {
    pos_ += 6;  // ".local"
    skip_white_space();
    std::string declared;
    if (!parse_variable(declared)) return false;
    skip_white_space();
    if (!expect(U"=")) return false;
    skip_white_space();
    if (!expect(U"{")) return false;
    skip_white_space();
    std::string operand;
    std::optional<Mf2Annotation> annotation;
    if (!parse_variable(operand) || !parse_annotation(annotation)) return false;
    skip_white_space();
    if (!expect(U"}")) return false;
    // A local that renames a declared variable reads what that variable reads, and keeps its
    // function unless it names one of its own.
    Mf2Declaration declaration;
    // Copying the earlier entry flattens chains: after `.input {$count :number}` and `.local $n =
    // {$count}`, `n` has source `count` and function `number`. The copy is a snapshot, so
    // redeclaring `count` later leaves `n` as it was. An undeclared operand is taken as an
    // argument name.
    if (auto earlier = message_.declarations.find(operand); earlier != message_.declarations.end()) {
      declaration = earlier->second;
      if (annotation) declaration.annotation = std::move(annotation);
    } else {
      declaration = Mf2Declaration{std::move(operand), std::move(annotation)};
    }
    message_.declarations.insert_or_assign(std::move(declared), std::move(declaration));
    return true;
  }

  bool parse_match() {
    pos_ += 6;  // ".match"
    Mf2Match match;
    for (;;) {
      skip_white_space();
      if (!peek_is(U'$')) break;
      std::string name;
      if (!parse_variable(name)) return false;
      const auto declaration = message_.declarations.find(name);
      // Selectors are checked against the declarations read so far. That is complete, because
      // `.match` takes the rest of the text and no declaration can follow it.
      if (declaration == message_.declarations.end() || !declaration->second.annotation) {
        return fail(fmt::format("selector `${0}` needs an annotation: declare it with `.input {{${0} :number}}` "
                                "(or :integer, :string)",
                                name),
                    pos_);
      }
      match.selectors.push_back(std::move(name));
    }
    if (match.selectors.empty()) return fail("`.match` needs at least one selector", pos_);

    for (;;) {
      skip_white_space();
      if (at_end()) break;
      Mf2Variant variant;
      // Keys run until the `{` that opens the pattern. The loop is never entered at the end of the
      // text: the check above covers the first key and the one at the bottom covers later keys.
      while (!peek_is(U'{')) {
        if (peek_is(U'*')) {
          ++pos_;
          // Only a bare `*` is the catch-all. `|*|` goes through the literal branch and is the
          // text "*", and `||` is an empty literal, which still counts as a literal.
          variant.keys.push_back(Mf2Key{});
        } else {
          std::string literal;
          if (peek_is(U'|')) {
            if (!parse_bar_literal(literal)) return false;
          } else if (!parse_name(literal)) {
            return false;
          }
          variant.keys.push_back(Mf2Key{std::move(literal)});
        }
        skip_white_space();
        if (at_end()) return fail("a variant needs a `{{pattern}}`", pos_);
      }
      // Keys pair with selectors by position, so the counts must agree: two selectors need two
      // keys in each variant, as in `1 * {{...}}`.
      if (variant.keys.size() != match.selectors.size()) {
        return fail(fmt::format("a variant has {} keys but `.match` has {} selectors", variant.keys.size(),
                                match.selectors.size()),
                    pos_);
      }
      if (!expect(U"{{") || !parse_pattern(true, variant.pattern)) return false;
      match.variants.push_back(std::move(variant));
    }
    // A single variant must have `*` for every selector. With two selectors, `1 *` and `* 1`
    // together do not satisfy this; `* *` does. A `.match` without variants fails here as well.
    const bool has_catch_all = std::any_of(match.variants.begin(), match.variants.end(), [](const Mf2Variant& v) {
      return std::all_of(v.keys.begin(), v.keys.end(), [](const Mf2Key& k) { return k.is_catch_all(); });
    });
    if (!has_catch_all) return fail("`.match` needs a catch-all variant, `*  {{\u2026}}`", pos_);
    message_.body = std::move(match);
    return true;
  }

  bool parse_message() {
    // Looks ahead with a separate index so that the cursor stays at 0 and a simple message keeps
    // its leading white space. A text starting with `.` counts as complex: "...done" is no known
    // keyword, so it fails at character 0 for want of `{{`.
    std::size_t first = 0;
    while (first < chars_.size() && vesk::is_white_space(chars_[first])) ++first;
    const bool complex = (first < chars_.size() && chars_[first] == U'.') ||
                         (first + 1 < chars_.size() && chars_[first] == U'{' && chars_[first + 1] == U'{');
    if (!complex) {
      Mf2Pattern pattern;
      if (!parse_pattern(false, pattern)) return false;
      message_.body = std::move(pattern);
      return true;
    }
    for (;;) {
      skip_white_space();
      if (looking_at(U".input")) {
        if (!parse_input()) return false;
      } else if (looking_at(U".local")) {
        if (!parse_local()) return false;
      } else if (looking_at(U".match")) {
        return parse_match();
      } else {
        Mf2Pattern pattern;
        if (!expect(U"{{") || !parse_pattern(true, pattern)) return false;
        skip_white_space();
        // Only white space may follow the quoted body. Unlike in a simple message, white space
        // outside the braces is dropped.
        if (!at_end()) return fail("text after the message", pos_);
        message_.body = std::move(pattern);
        return true;
      }
    }
  }

  std::u32string chars_;
  std::size_t pos_ = 0;
  Mf2Message message_;
  Mf2Error error_;
};

std::u32string decode(std::string_view text) {
  // Declared at function level because `text` may be pointed at it and is read until the loop
  // below ends.
  std::string repaired;
  if (!vesk::is_valid_utf8(text)) {
    repaired = vesk::utf8_lossy(text);
    text = repaired;
  }
  std::u32string chars;
  // The byte count is an upper bound, since a character takes at least one byte.
  chars.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) chars.push_back(vesk::next_char(text, pos));
  return chars;
}

}  // namespace

std::string to_string(const Mf2Error& error) { return fmt::format("{} (at character {})", error.message, error.position); }

std::expected<Mf2Message, Mf2Error> parse_mf2(std::string_view text) { return Parser(decode(text)).parse(); }

std::vector<std::string> message_variables(const Mf2Message& message) {
  std::set<std::string> names;
  // One lookup is enough, because a declaration holds the final argument and not another local. An
  // undeclared variable is itself the argument.
  auto resolve = [&](const std::string& variable) {
    const auto declaration = message.declarations.find(variable);
    names.insert(declaration == message.declarations.end() ? variable : declaration->second.source);
  };
  auto add_pattern = [&](const Mf2Pattern& pattern) {
    for (const auto& part : pattern) {
      if (const auto* placeholder = std::get_if<Mf2Placeholder>(&part)) resolve(placeholder->variable);
    }
  };
  if (const auto* pattern = std::get_if<Mf2Pattern>(&message.body)) {
    add_pattern(*pattern);
  } else {
    const auto& match = std::get<Mf2Match>(message.body);
    for (const auto& selector : match.selectors) resolve(selector);
    for (const auto& variant : match.variants) add_pattern(variant.pattern);
  }
  // Adds the sources of declarations that the body does not use. For `.input {$count :number}
  // .local $n = {$count} {{{$n}}}` the result is just `count`: the local name `n` is not an
  // argument.
  for (const auto& [name, declaration] : message.declarations) names.insert(declaration.source);
  return {names.begin(), names.end()};
}

}  // namespace vesk_locale
