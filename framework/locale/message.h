#pragma once
// The message lookup of the whole system. Code asks for a text by its English source message
// (plus an optional context and arguments); the answer is the current locale's translation when a
// loaded catalog has one, else the source message formatted with English rules.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/locale/format.h"
#include "framework/locale/mf2.h"
#include "framework/locale/seeded_hash.h"

namespace vesk_locale {

// Catalog key -> parsed translation, for one locale.
using MessageMap = std::unordered_map<std::string, Mf2Message, SeededHash, std::equal_to<>>;

struct MessageRequest {
  std::vector<MessageArg> args;
  std::string text;     // the source message
  std::string context;  // tells apart equal source texts; empty when not needed
  bool verbatim = false;  // `text` is final text, not a message: shown as it is

  static MessageRequest message(std::string text, std::vector<MessageArg> args = {}) {
    return MessageRequest{std::move(args), std::move(text), {}, false};
  }
  static MessageRequest in_context(std::string text, std::string context, std::vector<MessageArg> args = {}) {
    return MessageRequest{std::move(args), std::move(text), std::move(context), false};
  }
  static MessageRequest verbatim_text(std::string text) { return MessageRequest{{}, std::move(text), {}, true}; }
};

// Set up (catalogs, locale) before it is shared; after that only the parse cache changes, behind
// its own lock, so any thread may translate through a shared const Localizer.
class Localizer {
 public:
  // A Localizer whose current locale is `source_locale`, with no catalogs and an empty cache.
  explicit Localizer(std::string source_locale);
  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

  const std::string& source_locale() const { return source_locale_; }
  const std::string& locale() const { return locale_; }

  // Sets the current locale from a requested tag: `_` reads as `-`; the tag, then each shorter
  // tag cut before its last `-`, is taken when it is the source locale or has a catalog (exact,
  // case-sensitive); else the source locale. So with a catalog for zh-Hant-HK, zh_Hant_HK and
  // zh-Hant-HK-u-x select it, zh-Hans falls to the source locale and en-US stops at en.
  void set_locale(std::string_view requested);

  // Files `messages` under `locale_tag`, replacing whatever that tag had.
  void insert_catalog(std::string locale_tag, MessageMap messages);
  bool has_catalog(std::string_view locale_tag) const;

  // The translation of `request` (see translate_message).
  std::string translate(const MessageRequest& request) const;

  // The cached parse of a source text, or null when it has not been parsed (or does not parse).
  std::shared_ptr<const Mf2Message> cached_source(std::string_view text) const;

 private:
  std::shared_ptr<const Mf2Message> source_message(std::string_view text) const;

  std::string source_locale_;
  std::string locale_;
  std::unordered_map<std::string, MessageMap, SeededHash, std::equal_to<>> catalogs_;
  // Held only for a lookup or an insertion, never while parsing or formatting.
  mutable std::shared_mutex cache_lock_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Mf2Message>, SeededHash, std::equal_to<>> cache_;
};

// A verbatim request's text unchanged; else the translation under the catalog key of text and
// context, formatted for the current locale; else the source text formatted for the source locale
// (parsed once and cached; a source text that is not a message comes back unchanged).
std::string translate_message(const MessageRequest& request, const Localizer& localizer);

}  // namespace vesk_locale
