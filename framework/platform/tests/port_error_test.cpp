/*
 * These tests pin the names and numbers of capabilities, the text of each port error variant, and
 * the helper functions that build such errors. An error pairs a capability with a variant, and the
 * capability's name begins the message. The helpers are checked by comparing whole errors, so both
 * the capability and the variant's contents have to match.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/platform/port_error.h"

namespace vesk_platform {
namespace {

TEST(Capability, NamesInOrderWithTheirValues) {
  const std::vector<std::pair<Capability, std::string>> cases = {
      {Capability::accessibility, "accessibility"}, {Capability::ar, "ar"},
      {Capability::browser_document, "browser_document"}, {Capability::consent, "consent"},
      {Capability::http, "http"}, {Capability::launch_at_login, "launch_at_login"},
      {Capability::links, "links"}, {Capability::notifications, "notifications"},
      {Capability::print, "print"}, {Capability::review, "review"},
      {Capability::screen_capture, "screen_capture"}, {Capability::share, "share"},
      {Capability::xr_runtime, "xr_runtime"},
  };
  for (const auto& [capability, name] : cases) EXPECT_EQ(fmt::format("{}", capability), name);
  // The numbers leave gaps because capabilities outside this table lie between them. Adding or
  // moving an enumerator ahead of one of these shifts its number and fails the check.
  const std::vector<std::pair<Capability, int>> values = {
      {Capability::ar, 2},      {Capability::browser_document, 5}, {Capability::consent, 8},
      {Capability::http, 19},   {Capability::launch_at_login, 20}, {Capability::links, 22},
      {Capability::notifications, 25}, {Capability::print, 28}, {Capability::review, 30},
      {Capability::screen_capture, 31}, {Capability::share, 35}, {Capability::xr_runtime, 48},
  };
  for (const auto& [capability, value] : values) EXPECT_EQ(static_cast<int>(capability), value);
}

TEST(PortErrorText, EachVariantFillsItsTemplate) {
  using E = PortError;
  // Two rows probe the edges. The id is the largest 64-bit value and must print in full, unsigned.
  // An empty malformed detail leaves the message ending in a colon and a space. The share and
  // launch_at_login rows at the helpers go through the builder functions, so their texts are tied
  // to what those functions store.
  const std::vector<std::pair<E, std::string>> cases = {
      {E{Capability::print, E::Unavailable{}},
       "print is not available on this host; install a host adapter that implements it"},
      {E{Capability::speech, E::NeedsComponent{"a speech engine"}}, "speech needs a speech engine; install it on this host"},
      {E{Capability::launch_at_login, E::Unsupported{"login items before macOS 13"}},
       "launch_at_login: login items before macOS 13 is not supported by this adapter"},
      {E{Capability::camera, E::Denied{}}, "camera was denied by the user or the OS"},
      {E{Capability::consent, E::Declined{"the user said no"}}, "consent was declined: the user said no"},
      {E{Capability::screen_capture, E::InvalidRequest{"the injected frame is empty"}},
       "screen_capture: invalid request: the injected frame is empty"},
      {E{Capability::notifications, E::UnknownId{std::numeric_limits<std::uint64_t>::max()}},
       "notifications: no pending item has id 18446744073709551615"},
      {E{Capability::links, E::Malformed{""}}, "links: malformed host message: "},
      {port_error_unknown_status(Capability::share, "maybe"), "share: host sent unknown status `maybe`"},
      {E{Capability::camera, E::MissingPlistKey{"NSCameraUsageDescription"}},
       "camera: the app's Info.plist has no NSCameraUsageDescription; add it before requesting"},
      {E{Capability::ar, E::Unavailable{}}, "ar is not available on this host; install a host adapter that implements it"},
      {E{Capability::browser_document, E::Denied{}}, "browser_document was denied by the user or the OS"},
      {os_call_failed("Permission denied"), "launch_at_login: OS call failed: Permission denied"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(to_string(error), text);
    // The fmt formatter and to_string are separate entry points, and both have to give the same
    // text.
    EXPECT_EQ(fmt::format("{}", error), text);
  }
}

TEST(PortErrorBuilders, KeepTheirCapabilityAndTexts) {
  using E = PortError;
  const vesk_json::JsonError json{vesk_json::JsonErrorKind::syntax, "expected a value", vesk_json::JsonPosition{1, 5}};
  EXPECT_EQ(malformed_message_from_json(Capability::device_identity, json),
            (E{Capability::device_identity, E::Malformed{"expected a value at line 1 column 5"}}));
  EXPECT_EQ(malformed_message_from_str(Capability::review, "missing status"),
            (E{Capability::review, E::Malformed{"missing status"}}));
  // The bytes are kept whole, an embedded NUL included.
  EXPECT_EQ(malformed_http_message(std::string("a\0b", 3)), (E{Capability::http, E::Malformed{std::string("a\0b", 3)}}));
  // The caller passes just the value; the builder supplies the field name "status" itself.
  EXPECT_EQ(port_error_unknown_status(Capability::links, "gone"),
            (E{Capability::links, E::UnknownValue{"status", "gone"}}));
  // os_call_failed takes no capability and sets launch_at_login whatever the text, even one that
  // begins with another capability's name. An error for another capability therefore cannot come
  // from this helper.
  for (const char* text : {"", "x", "share: y"}) EXPECT_EQ(os_call_failed(text).capability, Capability::launch_at_login);
}

}  // namespace
}  // namespace vesk_platform
