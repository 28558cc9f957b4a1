/*
 * Turns C++ source into a flat token list and searches the tokens around each co_await for shapes
 * to refuse. The search looks for an enclosing condition, then goes backwards and forwards through
 * the expression, and it stops at the first match, so one co_await gives at most one finding.
 * Nothing is parsed: groups are followed by counting brackets. The tree scan collects and sorts
 * the files before it runs the source scan on each.
 */
#include "framework/coroutine_check/shape_scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace vesk_coroutine_check {

namespace {

// A string or character literal is stored as an empty pair of quotes, so its content cannot pass
// for code while its place in the expression is kept.
struct Token {
  std::string text;
  std::size_t line;
};

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the source into identifiers, numbers and punctuators, dropping comments, string and
// character literals and preprocessor lines.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t line = 1;
  // Stays true across blanks, so an indented # still starts a preprocessor line, while a # after
  // other text is an ordinary token.
  bool line_start = true;
  std::size_t i = 0;
  const auto count_lines = [&](std::size_t from, std::size_t to) {
    line += static_cast<std::size_t>(std::count(s.begin() + static_cast<std::ptrdiff_t>(from),
                                                s.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#' && line_start) {
      // A preprocessor line, with its continuations.
      while (i < s.size() && s[i] != '\n') {
        // Steps over the backslash here and over the newline below, so the directive goes on. The
        // newline that ends it is left for the outer loop, which counts it and sets `line_start`
        // again.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    line_start = false;
    if (s.substr(i, 2) == "//") {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (s.substr(i, 2) == "/*") {
      const auto end = s.find("*/", i + 2);
      // An unterminated comment runs to the end of the text.
      const auto stop = end == std::string_view::npos ? s.size() : end + 2;
      count_lines(i, stop);
      i = stop;
      continue;
    }
    if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !ident_char(s[i - 1]) || s[i - 1] == 'u' ||
                                                            s[i - 1] == 'U' || s[i - 1] == 'L' || s[i - 1] == '8')) {
      const auto open = s.find('(', i + 2);
      if (open != std::string_view::npos) {
        // The delimiter is part of the terminator: R"x(a)" b)x" ends at )x" and not at the first
        // )".
        const std::string closing = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
        const auto end = s.find(closing, open);
        const auto stop = end == std::string_view::npos ? s.size() : end + closing.size();
        // Newlines inside the literal are counted so that the tokens after it keep their right
        // line.
        count_lines(i, stop);
        out.push_back({"\"\"", line});
        i = stop;
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      out.push_back({c == '"' ? "\"\"" : "''", line});
      // An escape advances by two and may carry `j` past the end of the text, hence the limit.
      i = std::min(j + 1, s.size());
      continue;
    }
    if (ident_start(c)) {
      std::size_t j = i;
      while (j < s.size() && ident_char(s[j])) ++j;
      out.push_back({std::string(s.substr(i, j - i)), line});
      i = j;
      continue;
    }
    // The quote is taken as part of a number, otherwise the separator in 1'000 would open a
    // character literal.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && (ident_char(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
      out.push_back({std::string(s.substr(i, j - i)), line});
      i = j;
      continue;
    }
    // These must stay whole because later checks compare against "&&", "||" and "->". A double >
    // is not listed and gives two tokens, which lets nested template argument lists be closed one
    // by one.
    static constexpr std::array<std::string_view, 8> two = {"&&", "||", "::", "->", "==", "!=", "<=", ">="};
    const auto pair = s.substr(i, 2);
    if (std::find(two.begin(), two.end(), pair) != two.end()) {
      out.push_back({std::string(pair), line});
      i += 2;
      continue;
    }
    out.push_back({std::string(1, c), line});
    ++i;
  }
  return out;
}

bool is_open(const std::string& t) { return t == "(" || t == "[" || t == "{"; }
bool is_close(const std::string& t) { return t == ")" || t == "]" || t == "}"; }

bool is_identifier(const std::string& t) { return !t.empty() && ident_start(t[0]); }

// Affects only the wording of a finding: a brace after `mutable`, say, would otherwise be reported
// as a braced temporary, since is_identifier() accepts keywords too.
bool is_keyword_before_block(const std::string& t) {
  static constexpr std::array<std::string_view, 10> words = {"mutable", "noexcept", "const", "override", "else",
                                                             "do",      "try",      "return", "co_return", "final"};
  return std::find(words.begin(), words.end(), t) != words.end();
}

// The keyword owning the parenthesis at `open`, when it is a statement's condition.
bool is_condition_paren(const std::vector<Token>& t, std::size_t open) {
  if (open == 0) return false;
  std::size_t k = open - 1;
  // Steps over the word in `if constexpr (` to reach the `if`.
  if (t[k].text == "constexpr" && k > 0) --k;
  const auto& word = t[k].text;
  return word == "if" || word == "while" || word == "for" || word == "switch";
}

// Whether the `{` at `brace` opens a lambda body written with a trailing return type.
bool after_trailing_return(const std::vector<Token>& t, std::size_t brace) {
  // Walking backwards, closers raise the depth and openers lower it, so the arrow counts only
  // outside template arguments and parentheses. In `-> std::vector<int> {` the walk passes <int>
  // as one group and then meets the arrow.
  int depth = 0;
  for (std::size_t k = brace; k-- > 0;) {
    const auto& x = t[k].text;
    if (x == ">" || x == ")") ++depth;
    if (x == "<" || x == "(") {
      // An unmatched opener means that the brace sits inside an argument list with no arrow before
      // it.
      if (depth == 0) return false;
      --depth;
    }
    if (depth == 0 && x == "->") return true;
    if (depth == 0 && (x == "," || x == ";" || x == "{" || x == "}" || x == "=")) return false;
  }
  return false;
}

// What is refused when the operator `x` stands beside a co_await in its expression.
std::optional<std::string_view> operator_shape(const std::string& x) {
  if (x == "&&" || x == "||") return "co_await as an operand of && or ||";
  if (x == "?") return "co_await inside a conditional expression";
  return std::nullopt;
}

void check_await(const std::vector<Token>& t, std::size_t at, std::vector<Finding>& out) {
  const std::size_t line = t[at].line;
  // Enclosing groups: a condition's parentheses anywhere around it.
  {
    int depth = 0;
    for (std::size_t k = at; k-- > 0;) {
      const auto& x = t[k].text;
      if (is_close(x)) ++depth;
      if (is_open(x)) {
        // An opener met at depth 0 encloses the co_await. A plain call's parenthesis does not end
        // the walk: in `if (f(co_await g()))` it passes that of f and then finds that of the if.
        if (depth == 0) {
          if (x == "{") break;  // the statement's block: conditions end there
          if (x == "(" && is_condition_paren(t, k)) {
            out.push_back({line, "co_await inside an if/while/for/switch condition"});
            return;
          }
        } else {
          --depth;
        }
      }
      if (depth == 0 && x == ";") break;
    }
  }
  // Backwards to the start of the expression: an operator of && / || / ?: before it.
  {
    int depth = 0;
    for (std::size_t k = at; k-- > 0;) {
      const auto& x = t[k].text;
      if (is_close(x)) ++depth;
      if (is_open(x)) {
        if (depth == 0) break;
        --depth;
      }
      // Operators inside a finished group belong to that group: the && in `f(a && b) + co_await
      // g()` is passed over.
      if (depth != 0) continue;
      if (x == ";" || x == ",") break;
      if (auto what = operator_shape(x)) {
        out.push_back({line, std::string(*what)});
        return;
      }
    }
  }
  // Forwards to the end of the expression: an operator after it, and braced temporaries inside.
  int depth = 0;
  for (std::size_t k = at + 1; k < t.size(); ++k) {
    const auto& x = t[k].text;
    // Tested before the depth is looked at, so a brace is found inside call arguments too, whereas
    // the operators below count at depth 0 only. `co_await f(a && b)` passes and `co_await
    // f(T{1})` is refused.
    if (x == "{") {
      const auto& prev = t[k - 1].text;
      // Decided before the test for a braced temporary, because the brace in `-> Result {` also
      // follows an identifier.
      const bool lambda_body = prev == ")" || prev == "]" || is_keyword_before_block(prev) || after_trailing_return(t, k);
      if (lambda_body) {
        // A lambda turned into a std::function (or any other wrapper) is a temporary too.
        out.push_back({line, "a lambda temporary inside a co_await expression"});
        return;
      }
      if (is_identifier(prev) || prev == ">" || prev == "(" || prev == ",") {
        out.push_back({line, "a braced temporary inside a co_await expression"});
        return;
      }
    }
    if (is_open(x)) ++depth;
    if (is_close(x)) {
      // This closer belongs to a group opened before the co_await, so the expression ends here.
      if (depth == 0) break;
      --depth;
    }
    if (depth != 0) continue;
    if (x == ";" || x == ",") break;
    if (auto what = operator_shape(x)) {
      out.push_back({line, std::string(*what)});
      return;
    }
  }
}

}  // namespace

std::vector<Finding> scan_source(std::string_view source) {
  const auto tokens = tokenize(source);
  std::vector<Finding> out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].text == "co_await") check_await(tokens, i, out);
  }
  return out;
}

std::vector<FileFinding> scan_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto name = it->path().filename().string();
    if (it->is_directory() && (name.starts_with("build") || name.starts_with(".") || name == "node_modules")) {
      // Keeps the next increment from entering this folder; its siblings are still visited. The
      // root's own name is not tested, as the iterator starts with the entries below it.
      it.disable_recursion_pending();
      continue;
    }
    const auto ext = it->path().extension();
    if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(it->path());
  }
  // Directory order is unspecified, so sorting is what makes the report the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<FileFinding> out;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto& f : scan_source(text)) out.push_back({fs::relative(file, root), std::move(f)});
  }
  return out;
}

}  // namespace vesk_coroutine_check
