#pragma once
// What a secure (password) text shows in place of its characters: one bullet per grapheme.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vesk_ui {

// The mask, or the caller's own text when that was empty: an empty text is handed back as it
// came, borrowed, never copied.
class MaskedText {
 public:
  explicit MaskedText(std::string_view borrowed) : text_(borrowed) {}
  explicit MaskedText(std::string owned) : text_(std::move(owned)) {}
  std::string_view view() const {
    return std::visit([](const auto& text) { return std::string_view(text); }, text_);
  }
  bool borrowed() const { return std::holds_alternative<std::string_view>(text_); }

 private:
  std::variant<std::string_view, std::string> text_;
};

inline constexpr std::string_view kSecureBullet = "\u2022";

// One "•" per extended grapheme cluster of `text`, at most `limit` of them.
MaskedText secure_text_mask(std::string_view text, std::optional<std::size_t> limit = std::nullopt);

}  // namespace vesk_ui
