#pragma once
// What every importer behind ErasedImporter does alike: check the settings it was handed, and
// give its default settings with their compact JSON text.
//
// A settings value of another type than the importer's own is a wiring fault of the caller of
// `AssetServer::load_with`, not a fault of the file. The importer throws; the import job catches
// that at its boundary and the load fails with an ImporterPanic carrying the text below, so one
// bad caller cannot take the process down with it. (The cell format's producers describe this
// check as stopping the program; the importers follow the adapters' rule and fail the load.)
//
// Results and errors are moved into new shared blocks: a value as a SharedValue of its own type,
// an error as an ImporterError whose message is the error type's own text. No importer here has a
// third outcome carrying a value already in type-erased form, so there is no path for one.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "framework/assets/loader.h"
#include "framework/json/record.h"

namespace vesk_assets {

inline constexpr std::string_view kSettingsTypeMismatch = "settings type matches its loader";

// The settings as S; throws std::logic_error(kSettingsTypeMismatch) when they hold another type.
template <class S>
const S& expect_settings(const SharedValue& settings) {
  const auto typed = settings.as<S>();
  if (!typed) throw std::logic_error(std::string(kSettingsTypeMismatch));
  return *typed;
}

// The compact JSON text of a settings value. The writer keeps the record's declared key order
// (a value tree would sort the keys, and the text enters load keys and import keys).
template <class S>
std::string settings_text(const S& settings) {
  return vesk_json::write_compact(settings);
}

template <class S>
ImporterSettings importer_settings(S settings) {
  std::string json = settings_text(settings);
  return ImporterSettings{SharedValue::of(std::move(settings)), std::move(json)};
}

}  // namespace vesk_assets
