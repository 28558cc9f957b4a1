/*
 * Parses locale tags into the host's locale value, builds tags back from it, and keeps the system
 * tag in one mutex-guarded slot.
 */
#include "framework/app/product_root/host_locale.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <vector>

namespace vesk_app {
namespace {

// Entries of both tables must be lower case, because the parser lower-cases language and script
// before looking them up.
constexpr std::array<std::string_view, 18> kRightToLeftLanguages = {
    "ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "lrc", "mzn", "nqo", "pnb", "ps", "sd", "syr", "ug", "ur", "yi"};
constexpr std::array<std::string_view, 12> kRightToLeftScripts = {
    "adlm", "arab", "aran", "hebr", "mand", "mend", "nkoo", "rohg", "samr", "syrc", "thaa", "yezi"};

// Maps ASCII letters only and leaves other bytes alone, so the result does not depend on the C
// locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string mapped(std::string_view text, char (*map)(char)) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), map);
  return out;
}

bool listed(std::string_view value, std::span<const std::string_view> table) {
  return std::find(table.begin(), table.end(), value) != table.end();
}

struct LocaleSlot {
  std::mutex mutex;
  std::optional<std::string> tag;
};

LocaleSlot& locale_slot() {
  // Constructed on first use, which the language makes thread-safe.
  static LocaleSlot slot;
  return slot;
}

}  // namespace

HostLocaleValue parse_locale_tag(std::string_view tag) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is closed too; testing the size first keeps
  // `tag[i]` from being read there.
  for (std::size_t i = 0; i <= tag.size(); ++i) {
    if (i == tag.size() || tag[i] == '-' || tag[i] == '_') {
      if (i > start) pieces.push_back(tag.substr(start, i - start));
      start = i + 1;
    }
  }
  HostLocaleValue value;
  if (pieces.empty()) return value;
  value.language = mapped(pieces.front(), lower);
  std::optional<std::string> region;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    // For "zh-Hant-TW", "Hant" becomes the script "hant" and "TW" the region. Once a region is
    // set, later pieces change nothing.
    if ((piece.size() == 2 || piece.size() == 3) && !region &&
        std::all_of(piece.begin(), piece.end(), ascii_alphanumeric)) {
      region = mapped(piece, upper);
    } else if (piece.size() == 4 && value.script.empty() && !region) {
      value.script = mapped(piece, lower);
    }
  }
  value.region = region.value_or("ZZ");
  // A named script overrides the language: "ar-Latn" is left-to-right because "latn" is not
  // listed, while plain "ar" is right-to-left.
  value.right_to_left = value.script.empty() ? listed(value.language, kRightToLeftLanguages)
                                             : listed(value.script, kRightToLeftScripts);
  return value;
}

std::string host_locale_tag(std::string_view language, std::string_view region) {
  if (language.empty() || language == "und") return {};
  // "ZZ" is the parser's mark for no region, so "fr" parses and comes back as "fr".
  if (region.empty() || region == "ZZ") return std::string(language);
  return std::string(language) + "-" + std::string(region);
}

void set_system_locale(std::optional<std::string> tag) {
  LocaleSlot& slot = locale_slot();
  const std::lock_guard lock(slot.mutex);
  slot.tag = std::move(tag);
}

std::optional<std::string> system_locale() {
  LocaleSlot& slot = locale_slot();
  const std::lock_guard lock(slot.mutex);
  // The copy is made while the lock is still held, so a later set cannot disturb the caller's
  // string.
  return slot.tag;
}

}  // namespace vesk_app
