#pragma once
// The WGSL preprocessor: the define set of one shader variant and the expansion of a program
// text for it. Directives, one per line: `#import NAME` pulls in a shader library module (once
// per expansion, at its first import), `#ifdef NAME` / `#ifndef NAME` / `#else` / `#endif` keep or
// drop lines, and `#{NAME}` anywhere in an emitted line splices the define's value. A pure text
// transformation: no GPU object, no state between calls.
//
// A define's value is an unsigned 32-bit number, spliced in unsigned decimal: every value is set
// through `with` or `with_value`, which take a u32, so no negative value can arise.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk_render {

// An ordered map from a define name to its value, ordered by the bytes of the name, so that
// equality and hashing never depend on the order the defines were added in. Names are static
// texts (literals): the set keeps views of them.
class ShaderDefs {
 public:
  using Entry = std::pair<std::string_view, std::uint32_t>;

  // The name set to 1 (an existing value replaced).
  ShaderDefs with(std::string_view name) && { return std::move(*this).with_value(name, 1); }
  ShaderDefs with(std::string_view name) const& { return ShaderDefs(*this).with(name); }
  // The name set to `value` (an existing value replaced).
  ShaderDefs with_value(std::string_view name, std::uint32_t value) &&;
  ShaderDefs with_value(std::string_view name, std::uint32_t value) const& {
    return ShaderDefs(*this).with_value(name, value);
  }

  // Presence only: a define of value 0 is defined.
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::optional<std::uint32_t> value(std::string_view name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  // Visits the entries in name order: the name's length and bytes, then the value.
  template <class Hasher>
  void hash_into(Hasher& hasher) const {
    hasher.write_u64(entries_.size());
    for (const auto& [name, value] : entries_) {
      hasher.write_u64(name.size());
      hasher.write(name);
      hasher.write_u32(value);
    }
  }

  bool operator==(const ShaderDefs&) const = default;

 private:
  const Entry* find(std::string_view name) const;
  std::vector<Entry> entries_;  // sorted by name, names unique
};

// Why one expansion failed; the variants in this order.
struct UnknownImport {
  std::string name;
  bool operator==(const UnknownImport&) const = default;
};
struct UnbalancedConditional {
  std::size_t line = 0;
  bool operator==(const UnbalancedConditional&) const = default;
};
struct UndefinedValue {
  std::string name;
  bool operator==(const UndefinedValue&) const = default;
};
struct UnknownDirective {
  std::size_t line = 0;
  std::string text;  // the trimmed line, from the `#`
  bool operator==(const UnknownDirective&) const = default;
};
using ShaderDefsError = std::variant<UnknownImport, UnbalancedConditional, UndefinedValue, UnknownDirective>;

std::string to_string(const ShaderDefsError& error);

// Where `#import` finds a module's text: the shader library, or a test's own modules.
using ModuleLookup = std::optional<std::string_view> (*)(std::string_view name);

// The text expanded for `defs`, or the first error (no partial text). Line numbers in an error
// count within the text (top-level or module) where it happened, from 1, split at line feeds.
std::expected<std::string, ShaderDefsError> preprocess_shader(std::string_view source, const ShaderDefs& defs,
                                                              ModuleLookup lookup = nullptr);

// Expands one text into `output`; `imported` is the expansion's list of modules imported so far,
// shared with every module it pulls in. A null `lookup` is the shader library.
std::expected<void, ShaderDefsError> wgsl_preprocess(std::string_view source, const ShaderDefs& defs,
                                                     std::vector<std::string>& imported, std::string& output,
                                                     ModuleLookup lookup = nullptr);

// Appends one emitted line with its splices resolved, then a line feed.
std::expected<void, ShaderDefsError> wgsl_splice_value(std::string_view line, const ShaderDefs& defs,
                                                       std::string& output);

}  // namespace vesk_render
