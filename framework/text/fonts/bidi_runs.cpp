#include "framework/text/fonts/bidi_runs.h"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <array>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/base/utf8.h"

namespace vesk_text {
namespace {

struct UBiDiDeleter {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// Only these lead bytes begin a code point in the ranges `may_need_bidi` looks for: U+0590 to
// U+08FF (D6 to E0), U+200E to U+2069 (E2), U+FB1D to U+FEFF (EF) and the plane 1 ranges (F0).
constexpr std::array<bool, 256> kBidiLeadBytes = [] {
  std::array<bool, 256> leads{};
  for (int b = 0xD6; b <= 0xE0; ++b) leads[static_cast<std::size_t>(b)] = true;
  leads[0xE2] = leads[0xEF] = leads[0xF0] = true;
  return leads;
}();

#if defined(__SSE2__)
// Whether none of the 16 bytes from `at` is one of the lead bytes above.
bool no_bidi_lead_in_16(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // D6 to E0: the byte less D6, wrapping, is at most 0A.
  const __m128i from_d6 = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xD6)));
  const __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(from_d6, _mm_set1_epi8(0x0A)), from_d6);
  const __m128i e2 = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xE2)));
  const __m128i ef = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xEF)));
  const __m128i f0 = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xF0)));
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(in_range, e2), _mm_or_si128(ef, f0))) == 0;
}
#endif

// The right-to-left characters, strong or numeric, and the explicit controls: without any of
// them every level is 0 and the algorithm need not run.
bool may_need_bidi(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
#if defined(__SSE2__)
    // Sixteen bytes none of which the table marks are passed over as the loop below would pass
    // over them one by one: most text, CJK included, has few lead bytes of those ranges.
    if (pos + 16 <= text.size() && no_bidi_lead_in_16(text.data() + pos)) {
      pos += 16;
      continue;
    }
#endif
    // The rest of a character is passed over without decoding it, one table load a byte.
    if (!kBidiLeadBytes[static_cast<unsigned char>(text[pos])]) {
      ++pos;
      continue;
    }
    const char32_t c = vesk::next_char(text, pos);
    if (c >= 0x0590 && c <= 0x08FF) return true;
    if (c >= 0x200E && c <= 0x200F) return true;
    if (c >= 0x202A && c <= 0x202E) return true;
    if (c >= 0x2066 && c <= 0x2069) return true;
    if (c >= 0xFB1D && c <= 0xFDFF) return true;
    if (c >= 0xFE70 && c <= 0xFEFF) return true;
    if (c >= 0x10800 && c <= 0x10FFF) return true;
    if (c >= 0x1E800 && c <= 0x1EFFF) return true;
  }
  return false;
}

// Past this many UTF-16 units the thread's buffers are let go rather than kept for the next text.
constexpr std::size_t kKeptUnits = 64 * 1024;

}  // namespace

std::vector<LevelRun> bidi_level_runs(std::string_view text) {
  if (text.empty()) return {};
  const std::vector<LevelRun> left_to_right{{0, text.size(), 0}};
  if (!may_need_bidi(text)) return left_to_right;

  // UTF-16 for ICU, with the byte offset of every unit so runs map back onto the text. The
  // buffers and ICU's object stay with the thread: setting a paragraph resets all the object
  // holds but the memory, which a paragraph after paragraph would otherwise allocate anew.
  thread_local std::vector<UChar> units;
  thread_local std::vector<std::size_t> byte_at;
  units.clear();
  byte_at.clear();
  units.reserve(text.size());
  byte_at.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      // Most of a mixed paragraph is ASCII: spaces, digits, punctuation, Latin words.
      units.push_back(lead);
      byte_at.push_back(at);
      ++pos;
      continue;
    }
    const char32_t c = vesk::next_char(text, pos);
    const int length = U16_LENGTH(c);
    if (length == 1) {
      units.push_back(static_cast<UChar>(c));
    } else {
      units.push_back(U16_LEAD(c));
      units.push_back(U16_TRAIL(c));
    }
    byte_at.insert(byte_at.end(), static_cast<std::size_t>(length), at);
  }
  byte_at.push_back(text.size());

  // A text longer than the thread keeps memory for gets an object of its own.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, UBiDiDeleter> own;
  UBiDi* bidi = nullptr;
  if (units.size() <= kKeptUnits) {
    thread_local const std::unique_ptr<UBiDi, UBiDiDeleter> kept(ubidi_open());
    bidi = kept.get();
  } else {
    own.reset(ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status));
    bidi = own.get();
  }
  if (bidi == nullptr || U_FAILURE(status)) return left_to_right;
  ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return left_to_right;
  const int32_t count = ubidi_countRuns(bidi, &status);
  if (U_FAILURE(status)) return left_to_right;

  std::vector<LevelRun> runs;
  runs.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0;
    int32_t length = 0;
    ubidi_getVisualRun(bidi, i, &start, &length);
    const UBiDiLevel level = ubidi_getLevelAt(bidi, start);
    runs.push_back({byte_at[static_cast<std::size_t>(start)], byte_at[static_cast<std::size_t>(start + length)],
                    static_cast<std::uint8_t>(level)});
  }
  if (units.capacity() > kKeptUnits) {
    std::vector<UChar>().swap(units);
    std::vector<std::size_t>().swap(byte_at);
  }
  return runs;
}

}  // namespace vesk_text
