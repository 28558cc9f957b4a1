/*
 * Turns WGSL with `#` directives into plain WGSL for one shader variant. `preprocess_shader`
 * starts the walk with an empty import list, and `wgsl_preprocess` reads line by line, keeps a
 * stack of open conditionals and calls itself for each import. Lines whose enclosing conditionals
 * are all active go through `wgsl_splice_value`, which replaces `#{NAME}` with a number from the
 * sorted `ShaderDefs`. The first error stops the walk and is passed up, and `to_string` words it
 * for people.
 */
#include "framework/gpu_render/shader_defs.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/gpu_render/shader_library.h"

namespace vesk_render {

// Keeps `entries_` sorted by name with one entry per name, which the binary search in `find`
// relies on. Setting a name again replaces its value. It works on an rvalue and moves itself out,
// so calls can be chained.
ShaderDefs ShaderDefs::with_value(std::string_view name, std::uint32_t value) && {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const Entry& entry, std::string_view key) { return entry.first < key; });
  if (at != entries_.end() && at->first == name) at->second = value;
  else entries_.insert(at, Entry{name, value});
  return std::move(*this);
}

// The pointer leads into `entries_`, so use it before the list changes; null means the name is not
// defined.
const ShaderDefs::Entry* ShaderDefs::find(std::string_view name) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const Entry& entry, std::string_view key) { return entry.first < key; });
  return at != entries_.end() && at->first == name ? &*at : nullptr;
}

std::optional<std::uint32_t> ShaderDefs::value(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return std::nullopt;
  return entry->second;
}

std::string to_string(const ShaderDefsError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const UnknownImport& e) {
            return fmt::format("#import {}: no shader library module has that name", e.name);
          },
          [](const UnbalancedConditional& e) {
            return fmt::format("line {}: #else/#endif without an open #ifdef, or an #ifdef left open", e.line);
          },
          [](const UndefinedValue& e) {
            // Joined with `+` because a format string would need its literal braces doubled.
            return "#{" + e.name + "} used but the variant defines no value for " + e.name;
          },
          [](const UnknownDirective& e) {
            return fmt::format("line {}: unknown shader directive `{}`", e.line, e.text);
          },
      },
      error);
}

namespace {

// The length of the white-space character at `pos`, or 0 when there is none there. Bytes that
// are not well-formed UTF-8 are never white space.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
  // Read as unsigned: where plain char is signed, a byte such as 0xE3 would be negative and pass
  // as ASCII. The caller must keep `pos` inside the text.
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return vesk::is_white_space(lead) ? 1 : 0;
  // The lead byte gives the length: 0xE3 starts three bytes, while a continuation byte (0x80 to
  // 0xBF) gives 0 and so counts as part of a word.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || pos + length > text.size() || !vesk::is_valid_utf8(text.substr(pos, length))) return 0;
  std::size_t at = pos;
  return vesk::is_white_space(vesk::next_char(text, at)) ? length : 0;
}

// The first word of `text` (after any white space) and the text after it.
std::pair<std::string_view, std::string_view> next_word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t skip = white_space_at(text, start);
    if (skip == 0) break;
    start += skip;
  }
  // Moving by single bytes keeps a multi-byte letter whole, since its continuation bytes do not
  // test as white space.
  std::size_t end = start;
  while (end < text.size() && white_space_at(text, end) == 0) ++end;
  return {text.substr(start, end - start), text.substr(end)};
}

// One open `#ifdef` or `#ifndef`: `active` says whether the current branch is emitted, `taken`
// whether some branch already was, which decides what `#else` does.
struct Conditional {
  bool active = false;
  bool taken = false;
};

enum class Directive { ifdef, ifndef, else_, endif, import, other };

// Compared only after the length check: the words are 4, 5 or 6 bytes long.
Directive directive_of(std::string_view word) {
  switch (word.size()) {
    case 4: return word == "else" ? Directive::else_ : Directive::other;
    case 5: return word == "ifdef" ? Directive::ifdef : word == "endif" ? Directive::endif : Directive::other;
    case 6: return word == "ifndef" ? Directive::ifndef : word == "import" ? Directive::import : Directive::other;
    default: return Directive::other;
  }
}

}  // namespace

// Appends the line and a newline, with values written in decimal: with N defined as 4, `array<f32,
// #{N}>` becomes `array<f32, 4>`. Inserted text is not scanned again. On an error, `output`
// already holds the text before the failing splice.
std::expected<void, ShaderDefsError> wgsl_splice_value(std::string_view line, const ShaderDefs& defs,
                                                       std::string& output) {
  for (;;) {
    const std::size_t open = line.find("#{");
    if (open == std::string_view::npos) break;
    output.append(line.substr(0, open));
    const std::string_view after = line.substr(open + 2);
    const std::size_t close = after.find('}');
    if (close == std::string_view::npos) return std::unexpected(UndefinedValue{std::string(after)});
    const std::string_view name = after.substr(0, close);
    const std::optional<std::uint32_t> value = defs.value(name);
    if (!value) return std::unexpected(UndefinedValue{std::string(name)});
    output.append(fmt::format("{}", *value));
    line = after.substr(close + 1);
  }
  output.append(line);
  output.push_back('\n');
  return {};
}

// `imported` and `output` are shared by the whole recursion, while the conditional stack and line
// count are local: a module must close its own conditionals, and error lines count within the
// module being read.
std::expected<void, ShaderDefsError> wgsl_preprocess(std::string_view source, const ShaderDefs& defs,
                                                     std::vector<std::string>& imported, std::string& output,
                                                     ModuleLookup lookup) {
  if (lookup == nullptr) lookup = &shader_library;
  std::vector<Conditional> stack;
  const auto all_active = [&stack] {
    return std::all_of(stack.begin(), stack.end(), [](const Conditional& c) { return c.active; });
  };
  std::size_t line_number = 0;
  std::size_t start = 0;
  for (bool last = false; !last;) {
    const std::size_t end = source.find('\n', start);
    last = end == std::string_view::npos;
    const std::string_view line = source.substr(start, last ? std::string_view::npos : end - start);
    // On the last line `end` is npos and this wraps to 0, which does no harm because the loop then
    // ends.
    start = end + 1;
    ++line_number;

    // Trimmed only to recognise directives; ordinary lines are emitted from `line` and keep their
    // indentation.
    const std::string_view trimmed = vesk::trim_white_space(line);
    bool ordinary = !trimmed.starts_with('#');
    if (!ordinary) {
      const std::string_view rest = trimmed.substr(1);
      const auto [word, after_word] = next_word(rest);
      const std::string_view argument = next_word(after_word).first;
      switch (directive_of(word)) {
        case Directive::ifdef: {
          // Pushed even inside an inactive block, so that the matching `#endif` pops this entry
          // and not the outer one.
          const bool present = defs.contains(argument);
          stack.push_back({present, present});
          continue;
        }
        case Directive::ifndef: {
          const bool absent = !defs.contains(argument);
          stack.push_back({absent, absent});
          continue;
        }
        case Directive::else_:
          if (stack.empty()) return std::unexpected(UnbalancedConditional{line_number});
          // With the name defined, {true, true} becomes inactive; undefined, {false, false}
          // becomes active. Setting `taken` afterwards keeps any further `#else` inactive.
          stack.back().active = !stack.back().taken;
          stack.back().taken = true;
          continue;
        case Directive::endif:
          if (stack.empty()) return std::unexpected(UnbalancedConditional{line_number});
          stack.pop_back();
          continue;
        case Directive::import: {
          // A skipped import is not recorded, so an active import of the same module further down
          // still expands.
          if (!all_active()) continue;
          if (std::find(imported.begin(), imported.end(), argument) != imported.end()) continue;
          // Recorded before the module is expanded: if A imports B and B imports A, the second
          // request finds the name and the recursion ends.
          imported.emplace_back(argument);
          const std::optional<std::string_view> module = lookup(argument);
          if (!module) return std::unexpected(UnknownImport{std::string(argument)});
          if (auto expanded = wgsl_preprocess(*module, defs, imported, output, lookup); !expanded) return expanded;
          continue;
        }
        case Directive::other:
          // Reached in inactive blocks as well, so a misspelt directive is an error in every
          // variant.
          if (!rest.starts_with('{')) return std::unexpected(UnknownDirective{line_number, std::string(trimmed)});
          ordinary = true;  // a line that begins with a splice
          break;
      }
    }
    if (ordinary && all_active()) {
      if (auto spliced = wgsl_splice_value(line, defs, output); !spliced) return spliced;
    }
  }
  // The number reported for a block left open is that of the last line, not of its `#ifdef`.
  if (!stack.empty()) return std::unexpected(UnbalancedConditional{line_number});
  return {};
}

std::expected<std::string, ShaderDefsError> preprocess_shader(std::string_view source, const ShaderDefs& defs,
                                                              ModuleLookup lookup) {
  std::string output;
  // Only a first guess at the size, as imports can make the text longer.
  output.reserve(source.size());
  std::vector<std::string> imported;
  // On failure the partly filled `output` is dropped and only the error is returned.
  if (auto expanded = wgsl_preprocess(source, defs, imported, output, lookup); !expanded) {
    return std::unexpected(std::move(expanded.error()));
  }
  return output;
}

}  // namespace vesk_render
