#pragma once
// Why an atlas file yields no table. The text always names "vesk.atlas.json", the one file the
// application reads, whichever atlas file failed: the player can only repack the title.
#include <string>
#include <utility>

#include "framework/assets/importer_error.h"

namespace vesk_assets::atlas {

inline constexpr std::string_view kAtlasFileName = "vesk.atlas.json";

class SpriteTableError final : public ImporterError {
 public:
  explicit SpriteTableError(std::string reason) : reason_(std::move(reason)) {}
  // What was wrong: the JSON reader's text with its position, or a check's own text.
  const std::string& reason() const { return reason_; }
  std::string message() const override;  // "vesk.atlas.json is not valid: <reason>; repack the title"
  std::string debug() const override;    // SpriteTableError("<reason>")
  bool operator==(const SpriteTableError& other) const { return reason_ == other.reason_; }

 private:
  std::string reason_;
};

}  // namespace vesk_assets::atlas
