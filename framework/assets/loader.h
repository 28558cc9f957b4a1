#pragma once
// How the server knows an importer: a type-erased object with four operations, registered as an
// entry with its name, extensions, asset type and version; and the request that ties one load to
// one importer with one set of settings.
#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/asset_path.h"
#include "framework/assets/asset_source.h"
#include "framework/assets/importer_error.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

class ImportContext;

// A shared, immutable value of some type that reports its type identity, so a reader checks
// before use: asset values in slots and importer settings.
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(vesk::TypeIdentity type, std::shared_ptr<const void> value) : type_(type), value_(std::move(value)) {}

  template <class T>
  static SharedValue of(T value) {
    return SharedValue(vesk::type_identity<T>(), std::make_shared<const T>(std::move(value)));
  }
  template <class T>
  static SharedValue of_shared(std::shared_ptr<const T> value) {
    return SharedValue(vesk::type_identity<T>(), std::move(value));
  }

  // The value as T, or null when it holds another type or nothing.
  template <class T>
  std::shared_ptr<const T> as() const {
    if (!value_ || type_ != vesk::type_identity<T>()) return nullptr;
    return std::static_pointer_cast<const T>(value_);
  }

  vesk::TypeIdentity type() const { return type_; }
  const std::shared_ptr<const void>& pointer() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  vesk::TypeIdentity type_;
  std::shared_ptr<const void> value_;
};

// Settings as the importer takes them, and the same settings as the compact JSON text that enters
// load keys and import keys.
struct ImporterSettings {
  SharedValue value;
  std::string json;
};

// One importer, type-erased. Called from worker threads and the thread that drives the server at
// once: every operation must be thread-safe.
class ErasedImporter {
 public:
  virtual ~ErasedImporter() = default;
  virtual ImporterSettings default_settings() const = 0;
  // Reads further files through the context, which records them as dependencies. May throw: the
  // job turns that into an ImporterPanic.
  virtual std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                                 ImportContext& context) const = 0;
  // The payload of an import cache file for `asset`; nothing when this importer does not cache.
  virtual std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const = 0;
  // The asset back from a payload `pack` gave; nothing when the payload is not usable.
  virtual std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const = 0;
};

struct ImporterEntry {
  std::string_view name;                    // static text, such as "vesk.texture"
  std::vector<std::string_view> extensions;  // static texts without the dot, such as "png", "atlas.json"
  std::unique_ptr<const ErasedImporter> importer;
  vesk::TypeIdentity asset_type;
  std::uint32_t version = 0;  // part of every import key
};

// What `AssetServer::load_with<K, T>` needs of its importer key K (beside a vesk::TypeName, which
// gives the key's identity): the importer's name, the settings type and their JSON text. A
// settings value without a text is a program defect.
template <class K>
concept ImporterKey = requires(const typename K::Settings& settings) {
  { K::kName } -> std::convertible_to<std::string_view>;
  { K::settings_json(settings) } -> std::same_as<std::optional<std::string>>;
};

struct LoadRequest {
  std::string settings_json;
  AssetPath path;
  std::shared_ptr<const ImporterEntry> importer;
  SharedValue settings;
};

// Repeated loads of the same thing share one slot.
struct LoadKey {
  AssetPath path;
  std::string_view importer;
  std::string settings_json;
  bool operator==(const LoadKey&) const = default;
};

}  // namespace vesk_assets
