/*
 * Loads a translation catalog and words the errors that can come out of it. The loader reads the
 * whole text first, then parses each translation and compares the variables it reads with those of
 * the source message held in its key. Translations collect in a local map that reaches the
 * Localizer in one final call, so an early return changes nothing there.
 */
#include "framework/locale/catalog.h"

#include <algorithm>
#include <iterator>

#include "framework/locale/catalog_file.h"
#include "framework/locale/catalog_key.h"

namespace vesk_locale {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string fmt_catalog_error(const CatalogError& error) {
  return std::visit(
      Overloaded{
          [](const CatalogError::Json& e) {
            return fmt::format("catalog is not valid JSON of the catalog-1 shape: {}", vesk_json::to_string(e.error));
          },
          [](const CatalogError::Message& e) { return fmt::format("message `{}`: {}", e.key, to_string(e.error)); },
          [](const CatalogError::UndeclaredVariable& e) {
            std::string names;
            for (const auto& name : e.variables) {
              if (!names.empty()) names += ", ";
              // Names are stored without `$`, so the sign is put back here: a and b become "$a,
              // $b".
              names += "$" + name;
            }
            return fmt::format("message `{}`: the translation reads {} but the source text does not declare it", e.key,
                               names);
          },
      },
      error.detail);
}

std::expected<void, CatalogError> load_catalog(Localizer& localizer, std::string_view locale_tag,
                                               std::string_view text) {
  auto file = read_catalog_file(text);
  if (!file) return std::unexpected(CatalogError{CatalogError::Json{std::move(file.error())}});

  MessageMap messages;
  messages.reserve(file->messages.size());
  for (auto& [key, entry] : file->messages) {
    auto translation = parse_mf2(entry.text);
    if (!translation) return std::unexpected(CatalogError{CatalogError::Message{key, std::move(translation.error())}});

    // A source part that is not a message has nothing to check against.
    const auto source = parse_mf2(unescape_catalog_text(split_catalog_key(key).source));
    if (source) {
      const auto translated = message_variables(*translation);
      const auto declared = message_variables(*source);
      std::vector<std::string> undeclared;
      // std::set_difference needs both ranges in ascending order. A declared variable that the
      // translation leaves out is no error: with {a, b} read and {b, c} declared, only a is
      // reported.
      std::set_difference(translated.begin(), translated.end(), declared.begin(), declared.end(),
                          std::back_inserter(undeclared));
      if (!undeclared.empty()) {
        return std::unexpected(CatalogError{CatalogError::UndeclaredVariable{key, std::move(undeclared)}});
      }
    }
    messages.insert_or_assign(key, std::move(*translation));
  }
  localizer.insert_catalog(std::string(locale_tag), std::move(messages));
  return {};
}

}  // namespace vesk_locale
