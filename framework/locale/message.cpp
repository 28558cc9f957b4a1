/*
 * Answers a request in steps: verbatim text goes straight back, then the current locale's catalog
 * is tried, then the source text is parsed through a shared cache and formatted. The catalogs and
 * the current locale are read without a lock, so insert_catalog and set_locale must be finished
 * before other threads translate.
 */
#include "framework/locale/message.h"

#include <algorithm>
#include <mutex>

#include "framework/locale/catalog_key.h"

namespace vesk_locale {

// `locale_` copies the member, not the moved-from parameter, which relies on `source_locale_`
// being declared before it.
Localizer::Localizer(std::string source_locale) : source_locale_(std::move(source_locale)), locale_(source_locale_) {}

// Looks only at catalogs filed so far, so one inserted later does not change a choice already
// made.
void Localizer::set_locale(std::string_view requested) {
  std::string candidate(requested);
  std::replace(candidate.begin(), candidate.end(), '_', '-');
  for (;;) {
    if (candidate == source_locale_ || catalogs_.contains(candidate)) {
      locale_ = std::move(candidate);
      return;
    }
    const std::size_t dash = candidate.rfind('-');
    if (dash == std::string::npos) {
      locale_ = source_locale_;
      return;
    }
    candidate.resize(dash);
  }
}

void Localizer::insert_catalog(std::string locale_tag, MessageMap messages) {
  catalogs_.insert_or_assign(std::move(locale_tag), std::move(messages));
}

bool Localizer::has_catalog(std::string_view locale_tag) const { return catalogs_.find(locale_tag) != catalogs_.end(); }

std::shared_ptr<const Mf2Message> Localizer::cached_source(std::string_view text) const {
  const std::shared_lock lock(cache_lock_);
  const auto found = cache_.find(text);
  return found == cache_.end() ? nullptr : found->second;
}

std::shared_ptr<const Mf2Message> Localizer::source_message(std::string_view text) const {
  if (auto cached = cached_source(text)) return cached;
  auto parsed = parse_mf2(text);
  // A text that does not parse is not cached: each further request for it parses again.
  if (!parsed) return nullptr;
  auto message = std::make_shared<const Mf2Message>(std::move(*parsed));
  {
    // Another thread may have filed the same text meanwhile; either parse serves.
    const std::unique_lock lock(cache_lock_);
    cache_.insert_or_assign(std::string(text), message);
  }
  return message;
}

std::string Localizer::translate(const MessageRequest& request) const {
  if (request.verbatim) return request.text;
  if (const auto catalog = catalogs_.find(locale_); catalog != catalogs_.end()) {
    const auto translation = catalog->second.find(catalog_key(request.text, request.context));
    if (translation != catalog->second.end()) return format_mf2(translation->second, locale_, request.args);
  }
  const auto source = source_message(request.text);
  if (!source) return request.text;
  // The fallback formats with the source locale, not `locale_`, because the text is still in the
  // source language.
  return format_mf2(*source, source_locale_, request.args);
}

std::string translate_message(const MessageRequest& request, const Localizer& localizer) {
  return localizer.translate(request);
}

}  // namespace vesk_locale
