/*
 * Drives the identity job with accepted, refused and failed answers, and checks what is published,
 * what is warned and how long the next wait is. Most cases go through a helper that starts with a
 * fresh retry state and collects the warnings instead of printing them. The backoff test calls the
 * job directly, because it needs one state carried over many failures. The last test covers the
 * JSON record alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/identity/device_identity.h"
#include "framework/identity/type_id.h"

namespace vesk_identity {
namespace {

using vesk_platform::Capability;
using vesk_platform::PortError;

const std::string kUuid = "0190163d-8694-739b-aea5-291016734fd6";

// Computed with the formatter under its own tests, so the cases here check how the job uses the id
// and not its spelling.
std::string canonical_of_uuid() { return format_type_id(kDevicePrefix, *parse_uuid(kUuid)); }

struct Outcome {
  IdentityRetry retry;
  DeviceIdentityFields fields;
  std::vector<std::string> warnings;
};

// `before` stands for an identity published earlier, so a test can see whether a failure leaves it
// untouched. The sink copies each line, since it receives only a view.
Outcome handle(DeviceIdentityAnswer answer, DeviceIdentityFields before = {}) {
  Outcome out;
  out.fields = std::move(before);
  handle_device_identity_job(out.retry, out.fields, std::move(answer),
                             [&](std::string_view line) { out.warnings.emplace_back(line); });
  return out;
}

TEST(DeviceIdentityJob, AcceptedAnswersAreCanonical) {
  struct Case {
    wire::DeviceIdentity answer;
    DeviceIdentityFields expected;
  };
  const std::string canonical = canonical_of_uuid();
  const std::vector<Case> cases = {
      // A UUID from an older installation: canonical id, the UUID kept as the legacy id.
      {{kUuid, std::nullopt, "macos", "keychain"}, {canonical, "macos", "keychain", kUuid}},
      {{"urn:uuid:" + kUuid, std::nullopt, "", ""}, {canonical, "web", "", "urn:uuid:" + kUuid}},
      // The canonical form with blanks around it: trimmed, no legacy id.
      {{canonical + "   ", std::nullopt, " ios ", " app data "}, {canonical, "ios", " app data ", std::nullopt}},
      // A legacy id of only spaces is none, even when the id was a UUID.
      {{kUuid, "   ", "", ""}, {canonical, "web", "", std::nullopt}},
      {{canonical, " old-id ", "", ""}, {canonical, "web", "", "old-id"}},
  };
  for (const auto& c : cases) {
    auto out = handle(c.answer);
    EXPECT_TRUE(out.retry.done) << c.answer.device_id;
    EXPECT_EQ(out.fields, c.expected) << c.answer.device_id;
    EXPECT_TRUE(out.warnings.empty());
  }
  // from_host writes the id in canonical form already, so no legacy id appears, unlike for the
  // same UUID sent as text.
  auto from_store = handle(wire::from_host(*parse_uuid(kUuid), std::nullopt, "linux", "app data"));
  EXPECT_EQ(from_store.fields, (DeviceIdentityFields{canonical, "linux", "app data", std::nullopt}));
}

// Covers all three kinds of answer: records that are refused, a port error, and a store failure
// whose text is printed without the port's wording.
TEST(DeviceIdentityJob, RefusalsAreLoggedAndKeepThePublishedIdentity) {
  const DeviceIdentityFields published{canonical_of_uuid(), "web", "", std::nullopt};
  // The first four characters, "dev_", are swapped for capitals; the body stays valid, so only the
  // prefix can be refused.
  const std::string upper = "DEV_" + canonical_of_uuid().substr(4);
  // In the upper-case body `J` is the one reported, because the digits 0 and 1 before it belong to
  // the alphabet. None of these ids is a UUID either, so the typed-id error is the one that
  // remains.
  const std::vector<std::pair<DeviceIdentityAnswer, std::string>> cases = {
      {wire::DeviceIdentity{"  ", std::nullopt, "", ""},
       "no device identity: device_identity: malformed host message: empty device_id"},
      {wire::DeviceIdentity{upper, std::nullopt, "", ""},
       "no device identity: device_identity: malformed host message: an id's prefix is lowercase letters beginning "
       "and ending with a letter, at most 63 characters"},
      {wire::DeviceIdentity{"dev_01J455VB4PEX5VSKNK084SN02Q", std::nullopt, "", ""},
       "no device identity: device_identity: malformed host message: `J` is not one of the 26-character id "
       "alphabet's `0123456789abcdefghjkmnpqrstvwxyz`"},
      {wire::DeviceIdentity{"user_" + canonical_of_uuid().substr(4), std::nullopt, "", ""},
       "no device identity: device_identity: malformed host message: expected a `dev` id, found the prefix `user`"},
      {PortError{Capability::device_identity, PortError::Unavailable{}},
       "no device identity: device_identity is not available on this host; install a host adapter that implements "
       "it"},
      {IdentityStoreFailure{"the device id file is corrupt: bad magic"},
       "no device identity: the device id file is corrupt: bad magic"},
  };
  for (const auto& [answer, line] : cases) {
    auto out = handle(answer, published);
    EXPECT_FALSE(out.retry.done);
    EXPECT_EQ(out.fields, published);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0], line);
    // Each case starts with backoff at 0, so its first wait is the shortest one.
    EXPECT_DOUBLE_EQ(out.retry.wait, 1.0 / 60.0);
  }
}

TEST(DeviceIdentityJob, FailuresBackOffUpToAboutFourSeconds) {
  IdentityRetry retry;
  DeviceIdentityFields fields;
  std::vector<double> waits;
  // Ten failures: nine to reach the longest wait and one more to show that it stays there.
  for (int i = 0; i < 10; ++i) {
    handle_device_identity_job(retry, fields, IdentityStoreFailure{"x"}, [](std::string_view) {});
    // Scaled by 60 so that the waits read as whole numbers.
    waits.push_back(retry.wait * 60.0);
  }
  const std::vector<double> expected = {1, 2, 4, 8, 16, 32, 64, 128, 256, 256};
  ASSERT_EQ(waits.size(), expected.size());
  for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 1e-9) << i;
  // The stored backoff is capped too and does not go on doubling behind the wait.
  EXPECT_NEAR(retry.backoff, 256.0 / 60.0, 1e-12);
  // An answer that then succeeds is done; the dispatcher stops asking.
  handle_device_identity_job(retry, fields, wire::from_host(Id128{}, std::nullopt, "", ""), [](std::string_view) {});
  // Success after a run of failures sets `done`, whatever the backoff has grown to.
  EXPECT_TRUE(retry.done);
}

TEST(DeviceIdentityRecord, ReadingRules) {
  // Key order does not matter, an unknown nested value is skipped, null means no legacy id, and
  // the absent platform reads as empty.
  auto ok = wire::read_device_identity(
      R"({"storage":"s","device_id":"d","extra":{"nested":[1]},"legacy_device_id":null})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (wire::DeviceIdentity{"d", std::nullopt, "", "s"}));

  // A repeated key is refused rather than the first or last value winning.
  auto repeated = wire::read_device_identity(R"({"device_id":"a","device_id":"b"})");
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().capability, Capability::device_identity);
  EXPECT_TRUE(vesk_platform::to_string(repeated.error()).find("duplicate field `device_id`") != std::string::npos)
      << vesk_platform::to_string(repeated.error());
  auto missing = wire::read_device_identity(R"({"platform_id":"web"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(vesk_platform::to_string(missing.error()).find("missing field `device_id`") != std::string::npos)
      << vesk_platform::to_string(missing.error());

  // Written with its keys in alphabetical order.
  EXPECT_EQ(vesk_json::write_compact(wire::DeviceIdentity{"dev_x", "old", "web", "app data"}),
            R"({"device_id":"dev_x","legacy_device_id":"old","platform_id":"web","storage":"app data"})");
  // A missing legacy id is written as null, and empty strings are written too, so the object has
  // the same four keys whatever the values.
  EXPECT_EQ(vesk_json::write_compact(wire::DeviceIdentity{"dev_x", std::nullopt, "", ""}),
            R"({"device_id":"dev_x","legacy_device_id":null,"platform_id":"","storage":""})");
}

}  // namespace
}  // namespace vesk_identity
