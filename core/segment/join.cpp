/*
 * Joins texts in two stages: both join_segment_texts overloads repair, trim and filter their input
 * into Kept entries, then join_kept walks these once, adjusting each text before appending it. The
 * end of the result so far decides the next text's capital and spacing, so the order matters.
 * join_spaced uses the same spacing test but leaves punctuation and capitals alone.
 */
#include "core/segment/join.h"

#include <string_view>
#include <vector>

#include "core/segment/cjk.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace murmel {

namespace {

struct Kept {
  std::string text;
  // Position in the caller's list, not among the kept texts, because pauses are looked up by it:
  // for "Hello.", "", "World" with pauses 900 and 100, "Hello." reads 900.
  std::size_t index;
};

// The start of the last character of valid UTF-8 `s` (s not empty).
std::size_t last_char_start(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

char32_t first_char(std::string_view s) {
  std::size_t pos = 0;
  return s.empty() ? U'\0' : vesk::next_char(s, pos);
}

char32_t last_char(std::string_view s) {
  if (s.empty()) return U'\0';
  std::size_t pos = last_char_start(s);
  return vesk::next_char(s, pos);
}

std::string trim_white_space(std::string_view s) { return std::string(vesk::trim_white_space(s)); }

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// Full-width marks after which no space is put.
bool is_full_width_mark(char32_t c) {
  return c == U'，' || c == U'。' || c == U'！' || c == U'？' || c == U'、';
}

std::string join_kept(std::vector<Kept> kept, std::span<const std::uint64_t> pauses_ms,
                      std::uint32_t sentence_pause_ms) {
  std::string out;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::string& text = kept[k].text;
    const std::size_t i = kept[k].index;

    // After a comma, a capital that only started the sentence goes ("Hello" but not "I", "USA").
    if ((out.ends_with(",") || out.ends_with("，")) && text.size() >= 2 && is_ascii_upper(text[0]) &&
        is_ascii_lower(text[1])) {
      // The comma before it may come from the previous round or have ended the earlier text
      // already.
      text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }

    const bool last = k + 1 == kept.size();
    if (!last && i < pauses_ms.size() && pauses_ms[i] < sentence_pause_ms &&
        (text.ends_with(".") || text.ends_with("。")) && !text.ends_with("...")) {
      // Erases a whole character, as "。" is three bytes. A text that was only a stop is now empty,
      // and last_char returns the null character, which is not CJK.
      text.erase(last_char_start(text));
      const bool cjk = is_cjk(first_char(kept[k + 1].text)) || is_cjk(last_char(text));
      text += cjk ? "，" : ",";
    }

    if (!out.empty()) {
      // A "，" put in by the previous round suppresses the space here: "好." and "Next" give
      // "好，next".
      const char32_t end = last_char(out);
      if (!is_cjk(end) && !is_full_width_mark(end) && !is_cjk(first_char(text))) out += ' ';
    }
    out += text;
  }
  return out;
}

}  // namespace

std::string join_segment_texts(std::span<const std::optional<std::string>> texts,
                               std::span<const std::uint64_t> pauses_ms, std::uint32_t sentence_pause_ms) {
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i]) continue;
    // Repair comes first because last_char_start relies on valid UTF-8.
    std::string t = trim_white_space(vesk::utf8_lossy(*texts[i]));
    if (!t.empty()) kept.push_back(Kept{std::move(t), i});
  }
  return join_kept(std::move(kept), pauses_ms, sentence_pause_ms);
}

std::string join_segment_texts(std::span<const std::string> texts, std::span<const std::uint64_t> pauses_ms,
                               std::uint32_t sentence_pause_ms) {
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string t = trim_white_space(vesk::utf8_lossy(texts[i]));
    if (!t.empty()) kept.push_back(Kept{std::move(t), i});
  }
  return join_kept(std::move(kept), pauses_ms, sentence_pause_ms);
}

std::string join_spaced(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& raw : texts) {
    const std::string_view text = vesk::trim_white_space(raw);
    if (text.empty()) continue;
    const char32_t end = last_char(out);
    // On the first text `end` is the null character, which would pass the other tests, so the
    // empty check prevents a leading space.
    if (!out.empty() && !is_cjk(end) && !is_full_width_mark(end) && !is_cjk(first_char(text))) out += ' ';
    out += text;
  }
  return out;
}

}  // namespace murmel
