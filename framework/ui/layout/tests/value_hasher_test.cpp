#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/layout/value_hasher.h"

namespace {

using vesk_ui::ValueHasher;

std::uint64_t text_hash(std::string_view text) {
  ValueHasher hasher;
  hasher.text(text);
  return hasher.finish();
}

// A text's last bytes, fewer than a word, are read with the bytes before them: for every length
// around the word's size, each byte counts (a change to it changes the hash) and nothing outside
// the text does (the same bytes between other neighbours hash alike).
TEST(ValueHasher, TextHashesEveryByteOfItAndNothingAroundIt) {
  for (std::size_t length = 0; length <= 26; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i));
    const std::uint64_t hash = text_hash(text);
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = text;
      changed[at] = 'Z';
      EXPECT_NE(text_hash(changed), hash) << "length " << length << ", byte " << at;
    }
    const std::string framed = "\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8" + text + "\x01\x02\x03";
    EXPECT_EQ(text_hash(std::string_view(framed).substr(8, length)), hash) << "length " << length;
    const std::string other = "01234567" + text + "xyz";
    EXPECT_EQ(text_hash(std::string_view(other).substr(8, length)), hash) << "length " << length;
  }
}

}  // namespace
