/*
 * Rewrites the parsed tree of an older settings file in place so that the current record reader
 * accepts it. The version number selects the steps: the language lists are rebuilt first, then
 * outdated speech and cleanup members are dropped or renamed, and unknown service names are
 * removed last. A dropped member is not replaced here, as the record reader fills it with its
 * default. Members of the wrong type count as absent in the string look-ups.
 */
#include "core/settings/settings_migration.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/languages.h"

namespace murmel {
namespace {

using vesk_json::JsonArray;
using vesk_json::JsonValue;

// Accepts a null node, so look-ups can be chained without checks. The result points into the tree
// and must not be used after that member is erased.
const std::string* string_member(const JsonValue* node, std::string_view key) {
  if (node == nullptr) return nullptr;
  const JsonValue* member = node->find(key);
  return member == nullptr ? nullptr : member->as_string();
}

JsonValue* object_member(JsonValue& root, std::string_view key) {
  JsonValue* member = root.find(key);
  return member != nullptr && member->is_object() ? member : nullptr;
}

// Step A: the old English and Chinese variants, Chinese style and language names become tags.
void build_languages(JsonValue& root) {
  const JsonValue* variants = root.find("variants");
  const std::string* en = string_member(variants, "en");
  const std::string* zh = string_member(variants, "zh");
  const std::string english = en != nullptr ? *en : "en-GB";
  const std::string chinese = zh != nullptr ? *zh : "zh-Hant-HK";
  const std::string* style = string_member(&root, "chinese_style");
  const bool written = style != nullptr && *style == "written";

  std::vector<std::string> names;
  const JsonValue* speech = root.find("speech");
  const JsonValue* old_languages = speech == nullptr ? nullptr : speech->find("languages");
  // An absent or non-array list means the three old default names, while an empty array stays
  // empty and ends at the en-US default below.
  if (old_languages != nullptr && old_languages->is_array()) {
    for (const JsonValue& element : *old_languages->as_array()) {
      if (const std::string* name = element.as_string()) names.push_back(*name);
    }
  } else {
    names = {"cantonese", "english", "mandarin"};
  }

  std::vector<std::string> tags;
  for (const std::string& name : names) {
    std::string tag;
    if (name == "english") {
      tag = english;
    } else if (name == "mandarin") {
      tag = chinese;
    } else if (name == "cantonese") {
      // With the written style and no variants, cantonese and mandarin both become "zh-Hant-HK",
      // and the check below keeps the first.
      tag = written ? chinese : "yue-Hant-HK";
    } else {
      continue;
    }
    if (SpeechLanguage::find(tag) != nullptr && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
  }
  if (tags.empty()) tags = default_languages_for_locale("en-US");

  // A root that is no object stays untouched, so the record reader can report its type.
  if (!root.is_object()) return;
  root.erase("variants");
  root.erase("chinese_style");
  JsonArray list;
  for (std::string& tag : tags) list.emplace_back(std::move(tag));
  root.insert_or_assign("languages", JsonValue(std::move(list)));
  if (JsonValue* speech_object = object_member(root, "speech")) speech_object->erase("languages");
}

bool names_speech_service(const JsonValue& choice) {
  const std::string* service = string_member(&choice, "service");
  if (service == nullptr) return false;
  static constexpr std::string_view kServices[] = {"murmel", "murmel_file", "orbent_relay", "orbent_file"};
  return std::find(std::begin(kServices), std::end(kServices), *service) != std::end(kServices);
}

// Step E: speech choices naming no known service, and an unknown cleanup endpoint, are dropped so
// that they take their defaults.
void check_choices_and_endpoint(JsonValue& root) {
  if (JsonValue* speech = object_member(root, "speech")) {
    for (std::string_view key : {"preview", "final_text", "fallback"}) {
      const JsonValue* choice = speech->find(key);
      if (choice == nullptr) continue;
      // null is kept because for `fallback` it means no fallback; erasing it would bring the
      // default one back.
      const bool keep = choice->is_null() || (choice->is_object() && names_speech_service(*choice));
      if (!keep) speech->erase(key);
    }
  }
  if (JsonValue* cleanup = object_member(root, "cleanup")) {
    if (const JsonValue* endpoint = cleanup->find("endpoint")) {
      const std::string* name = endpoint->as_string();
      if (name == nullptr || (*name != "murmel" && *name != "orbent")) cleanup->erase("endpoint");
    }
  }
}

}  // namespace

std::uint64_t settings_file_version(const JsonValue& root) {
  if (!root.is_object()) return 0;
  const JsonValue* version = root.find("version");
  // A version of "5" or -1 also counts as 0 and gets the full migration.
  if (version == nullptr || !version->is_u64()) return 0;
  // Not narrowed: a version too new is shown as the file writes it.
  return *version->as_u64();
}

void migrate_settings_tree(JsonValue& root, std::uint64_t version) {
  // Must come first: it reads speech.languages, which the steps for versions up to 3 erase with
  // the whole speech member.
  if (version <= 5) build_languages(root);
  if (!root.is_object()) return;
  if (version <= 2) {
    root.erase("speech");
    if (JsonValue* cleanup = object_member(root, "cleanup")) cleanup->erase("endpoint");
  }
  if (version == 3) root.erase("speech");
  if (version == 4) {
    if (JsonValue* speech = object_member(root, "speech")) {
      const std::string* mode = string_member(speech, "mode");
      if (mode != nullptr && *mode == "single") speech->insert_or_assign("mode", JsonValue("auto"));
    }
  }
  // Version 7 is left out, so an unknown name there is reported as an error.
  if (version <= 6) check_choices_and_endpoint(root);
}

}  // namespace murmel
