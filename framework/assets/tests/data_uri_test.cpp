/*
 * Checks decoding of base64 `data:` URIs, with three outcomes kept apart: decoded bytes, text that
 * isn't a data URI at all, and a data URI that is broken or unsupported.
 */
#include "framework/assets/texture/data_uri.h"

#include <gtest/gtest.h>

namespace vesk_assets::texture {
namespace {

TEST(DataUri, Table) {
  const DataUriResult hi = DataUriBytes{{0x48, 0x69}};
  const auto failure = [](std::string text) -> DataUriResult { return DataUriFailure{std::move(text)}; };
  struct Case {
    std::string_view text;
    DataUriResult result;
  };
  // The scheme is matched by case, so "DATA:" is no data URI. `;base64` must come directly before
  // the comma, semicolon included. Padding may be left out.
  for (const Case& c : std::vector<Case>{
           {"data:;base64,SGk=", hi},
           {"data:;base64,SGk", hi},
           {"data:image/png;base64,", DataUriBytes{}},
           {"DATA:;base64,SGk=", NotDataUri{}},
           {"data", NotDataUri{}},
           {"data:text/plain,Hi", failure("only base64 data URIs are supported")},
           {"data:;base64", failure("data URI has no comma")},
           {"data:;base64, S G\tk=\n", hi},
           {"data:;base64,SG\nk=", hi},
           {"data:image/png;base64;charset=x,SGk=", failure("only base64 data URIs are supported")},
           {"data:base64,SGk=", failure("only base64 data URIs are supported")},
       }) {
    EXPECT_EQ(decode_data_uri(c.text), c.result) << c.text;
  }
  // A vertical tab is not whitespace here; the bad symbols and paddings are named.
  for (const std::string_view bad : {"data:;base64,SG\vk=", "data:;base64,SGl=", "data:;base64,S", "data:;base64,SGk==="}) {
    const auto result = decode_data_uri(bad);
    ASSERT_TRUE(std::holds_alternative<DataUriFailure>(result)) << bad;
    EXPECT_TRUE(std::get<DataUriFailure>(result).text.starts_with("invalid base64: ")) << bad;
  }
  EXPECT_EQ(strip_ascii_whitespace("a \t\n\f\r\vb"), "a\vb");
}

}  // namespace
}  // namespace vesk_assets::texture
