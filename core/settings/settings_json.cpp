/*
 * Converts the settings record to JSON text and back, with a hand-written codec for chord keys,
 * since a key is either a bare name or an object carrying a character. Reading turns a parsed tree
 * into a whole record or one error message. Writing goes straight from the record to pretty text.
 * Both ways rest on the tables declared in the header.
 */
#include "core/settings/settings_json.h"

#include <string_view>

namespace vesk_json {
namespace {

constexpr std::string_view kCharKey = "char";

// The thirteen names, then `char`, as the unknown-variant message lists them.
std::string unknown_key_message(std::string_view text) {
  // Each table entry brings its own trailing comma, so `char` is added last without one: "...
  // `right`, `char`".
  std::string message = fmt::format("unknown variant `{}`, expected one of ", text);
  for (const auto& entry : JsonEnum<murmel::NamedKey>::names) message += fmt::format("`{}`, ", entry.name);
  message += fmt::format("`{}`", kCharKey);
  return message;
}

std::optional<murmel::NamedKey> named_key(std::string_view name) {
  for (const auto& entry : JsonEnum<murmel::NamedKey>::names) {
    if (entry.name == name) return entry.value;
  }
  // The name `char` ends here too; read() then gives it its own message.
  return std::nullopt;
}

}  // namespace

std::expected<murmel::ShortcutKey, JsonError> JsonCodec<murmel::ShortcutKey>::read(const JsonNode& node) {
  if (node.kind() == JsonKind::string) {
    const std::string_view name = node.as_string();
    if (auto key = named_key(name)) return *key;
    // The character key carries a value, so its bare name is not enough.
    if (name == kCharKey) return std::unexpected(node.error("invalid type: unit variant, expected newtype variant"));
    return std::unexpected(node.error(unknown_key_message(name)));
  }
  if (node.kind() == JsonKind::object) {
    auto member = node.single_member();
    if (!member) return std::unexpected(member.error());
    if (member->key == kCharKey) {
      auto ch = member->value.read<char32_t>();
      if (!ch) return std::unexpected(ch.error());
      return murmel::CharKey{*ch};
    }
    auto key = named_key(member->key);
    if (!key) return std::unexpected(member->key_error(unknown_key_message(member->key)));
    // {"space": null} reads as Space, {"space": 1} is refused. write() produces just the bare
    // string.
    if (!member->value.is_null()) return std::unexpected(member->value.invalid_type("unit"));
    return *key;
  }
  return std::unexpected(node.invalid_type("string or map"));
}

void JsonCodec<murmel::ShortcutKey>::write(JsonWriter& out, const murmel::ShortcutKey& key) {
  if (const auto* named = std::get_if<murmel::NamedKey>(&key)) {
    out.string(enum_name(*named));
    return;
  }
  out.begin_object();
  out.key(kCharKey);
  // std::get throws if the variant holds neither alternative.
  out.write(std::get<murmel::CharKey>(key).ch);
  out.end_object();
}

}  // namespace vesk_json

namespace murmel {

std::string settings_to_json(const Settings& settings) { return vesk_json::write_pretty(settings); }

std::expected<Settings, SettingsDecodeError> settings_from_tree(const vesk_json::JsonValue& tree) {
  auto settings = vesk_json::record_from_tree<Settings>(tree);
  // The structured error becomes text here, so callers get a message without a position to
  // inspect.
  if (!settings) return std::unexpected(SettingsDecodeError{vesk_json::to_string(settings.error())});
  return std::move(*settings);
}

}  // namespace murmel
