#pragma once
// The editor benchmarks' texts: one line repeated to 1 MB, cut back to a character boundary.
#include <string>
#include <string_view>

namespace bench_text_editor {

inline std::string megabyte_of(std::string_view line) {
  std::string out;
  while (out.size() < (1u << 20)) out += line;
  std::size_t end = 1u << 20;
  while ((static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
  out.resize(end);
  return out;
}

}  // namespace bench_text_editor
