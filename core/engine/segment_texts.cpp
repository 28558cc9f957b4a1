#include "core/engine/segment_texts.h"

#include "core/segment/cjk.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace murmel {

namespace {

std::string_view trim(std::string_view text) { return vesk::trim_white_space(text); }

char32_t first_char(std::string_view text) {
  std::size_t pos = 0;
  return vesk::next_char(text, pos);
}

char32_t last_char(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return vesk::next_char(text, start);
}

bool ends_without_space(char32_t c) {
  return is_cjk(c) || c == U'，' || c == U'。' || c == U'！' || c == U'？' || c == U'、';
}

}  // namespace

std::string join_spaced(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& raw : texts) {
    const std::string_view text = trim(raw);
    if (text.empty()) continue;
    if (!out.empty() && !ends_without_space(last_char(out)) && !is_cjk(first_char(text))) out += ' ';
    out += text;
  }
  return out;
}

std::size_t SegmentTexts::add() {
  std::lock_guard lock(mutex_);
  texts_.emplace_back();
  return texts_.size() - 1;
}

void SegmentTexts::set(std::size_t index, std::string text) {
  std::lock_guard lock(mutex_);
  if (index < texts_.size()) texts_[index] = std::move(text);
}

std::vector<std::optional<std::string>> SegmentTexts::snapshot() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::size_t SegmentTexts::size() const {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

std::string leading_segment_text(const SegmentTexts& texts) {
  std::vector<std::string> leading;
  for (auto& text : texts.snapshot()) {
    if (!text) break;
    leading.push_back(std::move(*text));
  }
  return join_spaced(leading);
}

}  // namespace murmel
