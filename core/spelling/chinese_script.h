#pragma once
// Conversion of whole texts between Simplified and Traditional Chinese script.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/settings/languages.h"

namespace opencc {
class SimpleConverter;
}

namespace murmel {

// Converts a whole text to the script of a Chinese variant (Hk, Tw or Cn).
class ChineseConverter {
 public:
  virtual ~ChineseConverter() = default;
  virtual std::string convert(std::string_view text, ChineseVariant variant) const = 0;
};

// OpenCC, one configuration per target: Hong Kong characters ("s2hk"), Taiwan characters
// ("s2tw": the characters only, so a dictated word is never swapped for a Taiwanese synonym the
// way "s2twp" does), and Simplified ("t2s"). Each converter is built on its first use and then
// kept; building and converting are safe from several threads at once. When OpenCC's data cannot
// be loaded the text comes back unchanged, so cleanup still produces text.
class OpenccChineseConverter final : public ChineseConverter {
 public:
  OpenccChineseConverter();
  // With other OpenCC configurations (names or paths) for Hk, Tw and Cn, in that order.
  explicit OpenccChineseConverter(std::array<std::string, 3> configs);
  ~OpenccChineseConverter() override;

  std::string convert(std::string_view text, ChineseVariant variant) const override;

  // Whether the converter for `variant` has been built (by an earlier convert).
  bool is_built(ChineseVariant variant) const;

  // The OpenCC configuration pinned for `variant` ("s2hk.json", ...); empty for None.
  static std::string_view config_name(ChineseVariant variant);

 private:
  struct Slot {
    std::once_flag once;
    std::unique_ptr<opencc::SimpleConverter> converter;  // null when it could not be built
    std::atomic<bool> built{false};
  };
  const opencc::SimpleConverter* converter_for(ChineseVariant variant) const;

  std::array<std::string, 3> configs_;
  bool ascii_stays_;  // the pinned configurations: runs between ASCII characters convert alone
  mutable std::array<Slot, 3> slots_;
};

// The process-wide converter, shared by every cleanup; its converters live for the whole process.
const OpenccChineseConverter& shared_chinese_converter();

}  // namespace murmel
