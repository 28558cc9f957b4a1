#pragma once
// Text measured as the windowed program measures it: a stack of the installed UI face the text
// tests use (Noto Sans, regular and bold) in the thread's measuring slot for the life of a test,
// so that widths, line breaks and ellipses come from the face the painter draws with rather than
// from the cell-font estimate. The same stack goes to a canvas, so both sides use one font.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_ui::testing {

inline const std::filesystem::path kNotoSansBold = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";

// The installed UI faces as the application's primary faces, the system's fallbacks behind them.
inline std::expected<vesk_text::FontStack, std::string> real_font_stack() {
  auto regular = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  if (!regular) return std::unexpected(regular.error());
  auto bold = vesk_text_test::installed_face(kNotoSansBold);
  if (!bold) return std::unexpected(bold.error());
  return vesk_text::FontStack::make(vesk_text::FaceList{*regular, *bold});
}

// A test whose text is measured in the real faces; `fonts()` is the stack, for the painter.
class WithRealFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stack = real_font_stack();
    VESK_END_TEST_WITHOUT(stack);
    fonts_ = std::move(*stack);
    installed_.emplace(*fonts_);
  }
  void TearDown() override { installed_.reset(); }

  const vesk_text::FontStack& fonts() const { return *fonts_; }

 private:
  std::optional<vesk_text::FontStack> fonts_;
  std::optional<vesk_ui::ScopedMeasureFontStack> installed_;
};

}  // namespace vesk_ui::testing
