#include "framework/text/case_mapping.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstddef>

#include "framework/base/utf8.h"

namespace vesk_text {
namespace {

enum class Mapping { upper, lower };

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

char ascii_mapped(char b, Mapping mapping) {
  if (mapping == Mapping::upper && b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  if (mapping == Mapping::lower && b >= 'A' && b <= 'Z') return static_cast<char>(b - 'A' + 'a');
  return b;
}

void append_mapped(std::string& out, std::string_view text, Mapping mapping) {
  if (all_ascii(text)) {
    for (char b : text) out.push_back(ascii_mapped(b, mapping));
    return;
  }
  const std::size_t start = out.size();
  icu::StringByteSink<std::string> sink(&out);
  const icu::StringPiece source(text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale; the mapping sees the whole text, which the final-sigma rule needs.
  if (mapping == Mapping::upper) {
    icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
  }
  // ICU fails only on a text it cannot read or a length beyond int32; keep such a text as it is.
  if (U_FAILURE(status)) {
    out.resize(start);
    out.append(text);
  }
}

std::string mapped(std::string_view text, Mapping mapping) {
  std::string out;
  out.reserve(text.size());
  append_mapped(out, text, mapping);
  return out;
}

}  // namespace

std::string upper_case(std::string_view text) { return mapped(text, Mapping::upper); }

std::string lower_case(std::string_view text) { return mapped(text, Mapping::lower); }

void append_upper_case(std::string& out, char32_t c) {
  std::string one;
  vesk::append_utf8(one, c);
  append_mapped(out, one, Mapping::upper);
}

}  // namespace vesk_text
