/*
 * Fixes the exact JSON text written for a fetch's response or failure, and what the readers accept
 * in return. Written text is compared byte for byte and then read back, while hand-written text
 * covers missing keys, other key orders, unknown failure words and numbers out of range.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/host_services/wire_records.h"

namespace vesk_host_services {
namespace {

TEST(WireRecords, FailuresAreWrittenWithSortedKeysAndReadBack) {
  const std::string text = write_wire_failure(7, NetFailure{NetFailureKind::timeout, {}});
  EXPECT_EQ(text, R"({"error":"timeout","id":7,"message":""})");
  EXPECT_EQ(read_wire_failure(text).value(), (WireFailure{7, NetFailure{NetFailureKind::timeout, {}}}));

  // The index into the word table doubles as the enum value, so a word added to the table is
  // covered without a change here.
  for (std::size_t i = 0; i < kNetFailureWords.size(); ++i) {
    const auto kind = static_cast<NetFailureKind>(i);
    // Only the protocol kind gets a message: the writer drops it for the others, and the value
    // read back would then not compare equal.
    const NetFailure failure{kind, kind == NetFailureKind::protocol ? "bad frame" : ""};
    EXPECT_EQ(read_wire_failure(write_wire_failure(3, failure)).value(), (WireFailure{3, failure})) << kNetFailureWords[i];
  }
}

TEST(WireRecords, FailureWordsOutsideTheTableReadAsProtocolFailures) {
  struct Case {
    std::string text;
    NetFailure expected;
  };
  const std::vector<Case> cases = {
      {R"({"id":1,"error":"teapot","message":""})", NetFailure::protocol("teapot")},
      {R"({"id":1,"error":"teapot"})", NetFailure::protocol("teapot")},
      {R"({"id":1,"error":"teapot","message":"short and stout"})", NetFailure::protocol("short and stout")},
      {R"({"message":"","id":1,"error":"protocol"})", NetFailure::protocol("")},
      // Only a protocol failure carries a message, whatever the text says.
      {R"({"id":1,"error":"network","message":"ignored"})", NetFailure{NetFailureKind::network, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_wire_failure(c.text).value().failure, c.expected) << c.text;
  EXPECT_FALSE(read_wire_failure(R"({"id":1,"message":"x"})").has_value());
  EXPECT_FALSE(read_wire_failure(R"({"error":"timeout"})").has_value());
}

TEST(WireRecords, ResponsesNeedOnlyIdAndStatus) {
  const NetResponse response{404, {{"content-type", "text/plain"}}, {'n', 'o'}};
  const std::string text = write_wire_response(9, response);
  // The body is written as byte values, not as text: 'n' is 110 and 'o' is 111.
  EXPECT_EQ(text, R"({"body":[110,111],"headers":[["content-type","text/plain"]],"id":9,"status":404})");
  EXPECT_EQ(read_wire_response(text).value(), (WireResponse{9, 404, response.headers, response.body}));

  EXPECT_EQ(read_wire_response(R"({"status":204,"id":2})").value(), (WireResponse{2, 204, {}, {}}));
  EXPECT_FALSE(read_wire_response(R"({"id":2,"headers":[]})").has_value());
  // 70000 does not fit the 16-bit status; it is refused rather than wrapped to 70000 - 65536 =
  // 4464.
  EXPECT_FALSE(read_wire_response(R"({"id":2,"status":70000})").has_value());
}

}  // namespace
}  // namespace vesk_host_services
