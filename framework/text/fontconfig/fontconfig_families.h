#pragma once
// Installed font families as fontconfig reports them. Every family name of every font is listed
// once, in byte order; a face belongs to its most specific name (a name that extends another of
// the face's names, as "DejaVu Sans Condensed" extends "DejaVu Sans"), and a family's faces come
// sorted by path and index. The three metric-compatible names that stand for the generic
// families go through fontconfig's substitution to the family it picks.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/font_family_provider.h"

namespace vesk_text {

class FontconfigFamilies final : public FontFamilyProvider {
 public:
  // The system's configuration, or only the one file given (a test's private font set).
  explicit FontconfigFamilies(std::optional<std::filesystem::path> config_file = std::nullopt);
  ~FontconfigFamilies() override;
  FontconfigFamilies(const FontconfigFamilies&) = delete;
  FontconfigFamilies& operator=(const FontconfigFamilies&) = delete;

  // Whether the configuration loaded; without it no family is found.
  bool loaded() const;

  std::vector<std::string> family_names() override;
  std::vector<FontFaceHandle> load_family(std::string_view name) override;

  // The family fontconfig substitutes for one of "Arial", "Times New Roman", "Courier New".
  std::optional<std::string> substitute(std::string_view name);

 private:
  struct Config;
  std::unique_ptr<Config> config_;
};

}  // namespace vesk_text
