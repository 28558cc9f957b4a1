/*
 * Pins the exact text of view graph errors and surface errors in two layouts, a one-line form and
 * an indented form. The one-line tests pair an error value with its expected string and compare
 * the pairs in a loop, while the indented tests spell out the layout line by line. One graph error
 * is also checked inside a surface error, so a change to its text fails in both suites. The
 * surface cases share sample_surface, whose bytes are picked so that the identity text is easy to
 * recognise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/view_surface/graph_error.h"
#include "framework/app/view_surface/surface_error.h"

namespace vesk_app {
namespace {

using namespace std::string_literals;

// The text follows the shape of the variant: a bare name without a payload, parentheses around a
// single unnamed value, and braces with field names otherwise. The largest 32-bit pass number is
// among the cases, so a signed conversion, which would print -1, fails here.
TEST(ViewGraphErrorTextTest, EveryVariantOnOneLine) {
  using namespace view_graph_error;
  // Sixteen different bytes make a swapped, dropped or repeated element visible in the expected
  // list, which an all-zero id could not show.
  const CapabilityId counting{{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
  const std::vector<std::pair<ViewGraphError, std::string>> cases = {
      {StalePlan{}, "StalePlan"},
      {IdSpaceExhausted{}, "IdSpaceExhausted"},
      {DuplicateResource{ResourceId{7}}, "DuplicateResource(ResourceId(7))"},
      {DuplicatePass{PassId{4294967295u}}, "DuplicatePass(PassId(4294967295))"},
      {UnknownResource{PassId{2}, ResourceId{5}}, "UnknownResource { pass: PassId(2), resource: ResourceId(5) }"},
      {UnknownDependency{PassId{2}, PassId{9}}, "UnknownDependency { pass: PassId(2), dependency: PassId(9) }"},
      {SelfDependency{PassId{3}}, "SelfDependency(PassId(3))"},
      {DependencyCycle{}, "DependencyCycle"},
      {InvalidRange{PassId{1}, ResourceId{0}}, "InvalidRange { pass: PassId(1), resource: ResourceId(0) }"},
      {InvalidFormat{ResourceId{9}}, "InvalidFormat { resource: ResourceId(9) }"},
      {InvalidLifetime{ResourceId{9}}, "InvalidLifetime { resource: ResourceId(9) }"},
      {AccessOutsideLifetime{PassId{3}, ResourceId{1}},
       "AccessOutsideLifetime { pass: PassId(3), resource: ResourceId(1) }"},
      {IntraPassHazard{PassId{3}, ResourceId{1}}, "IntraPassHazard { pass: PassId(3), resource: ResourceId(1) }"},
      {UnorderedHazard{ResourceId{1}, PassId{4}, PassId{6}},
       "UnorderedHazard { resource: ResourceId(1), first: PassId(4), second: PassId(6) }"},
      {UnsupportedCapability{ResourceId{2}, counting},
       "UnsupportedCapability { resource: ResourceId(2), capability: CapabilityId([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "
       "11, 12, 13, 14, 15, 16]) }"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
  EXPECT_EQ(to_string(CapabilityId{}), "CapabilityId([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])");
  // The fifteen bytes left out are zero-initialised. 255 must print as an unsigned decimal number,
  // neither as -1 nor as a character.
  EXPECT_EQ(to_string(CapabilityId{{{255}}}), "CapabilityId([255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])");
}

// Each nesting level adds four spaces, and every value inside a bracket ends with a comma, the
// last one included.
TEST(ViewGraphErrorTextTest, PrettyFormPutsEveryFieldAndNestedValueOnItsOwnLine) {
  using namespace view_graph_error;
  EXPECT_EQ(to_pretty_string(UnknownDependency{PassId{2}, PassId{9}}),
            "UnknownDependency {\n"
            "    pass: PassId(\n"
            "        2,\n"
            "    ),\n"
            "    dependency: PassId(\n"
            "        9,\n"
            "    ),\n"
            "}");
  EXPECT_EQ(to_pretty_string(DuplicateResource{ResourceId{7}}),
            "DuplicateResource(\n"
            "    ResourceId(\n"
            "        7,\n"
            "    ),\n"
            ")");
  // With no payload there is nothing to indent, so the pretty form equals the one-line form.
  EXPECT_EQ(to_pretty_string(StalePlan{}), "StalePlan");

  std::string capability = "UnsupportedCapability {\n    resource: ResourceId(\n        3,\n    ),\n"
                           "    capability: CapabilityId(\n        [\n";
  // The list sits inside the id, which sits inside the field, so its elements are three levels
  // deep: twelve spaces, one line for each of the sixteen bytes.
  for (int i = 0; i < 16; ++i) capability += "            0,\n";
  capability += "        ],\n    ),\n}";
  EXPECT_EQ(to_pretty_string(UnsupportedCapability{ResourceId{3}, CapabilityId{}}), capability);
}

SurfaceId sample_surface(std::uint64_t generation) {
  SurfaceId id;
  // Multiplying by 17 doubles the hex digit: 1 gives 17, which is 0x11, and 15 gives 255, which is
  // 0xff. The bytes therefore read 00112233445566778899aabbccddeeff, and the largest product still
  // fits in eight bits.
  for (std::uint8_t i = 0; i < 16; ++i) id.coordinator.id.bytes[i] = static_cast<std::uint8_t>(i * 17);
  id.index = 3;
  id.generation = generation;
  return id;
}

TEST(SurfaceErrorTextTest, EveryVariantInItsDebugForm) {
  using namespace surface_error;
  const std::string surface =
      "SurfaceId { coordinator: CoordinatorId(\"00112233445566778899aabbccddeeff\"), index: 3, generation: 2 }";
  // Differs from the text above in the generation alone, so the StaleSurface case would fail if
  // expected and got changed places.
  const std::string older =
      "SurfaceId { coordinator: CoordinatorId(\"00112233445566778899aabbccddeeff\"), index: 3, generation: 1 }";
  // The entries must stay in the order of the alternatives in SurfaceError, because the loop below
  // compares each position with the variant's index.
  const std::vector<std::pair<SurfaceError, std::string>> cases = {
      {LostSurface{sample_surface(2)}, "LostSurface(" + surface + ")"},
      {StaleSurface{sample_surface(2), sample_surface(1)},
       "StaleSurface { expected: " + surface + ", got: " + older + " }"},
      {StaleProfileRevision{2, 1}, "StaleProfileRevision { expected: 2, got: 1 }"},
      {StaleProfileDigest{}, "StaleProfileDigest"},
      {StalePresentedEpoch{std::nullopt, Epoch{4}}, "StalePresentedEpoch { expected: None, got: Some(Epoch(4)) }"},
      {EpochRegressed{Epoch{7}, Epoch{5}}, "EpochRegressed { last_complete: Epoch(7), got: Epoch(5) }"},
      {OriginEpochMismatch{Epoch{3}, Epoch{4}}, "OriginEpochMismatch { origin: Epoch(3), frame: Epoch(4) }"},
      {UnsupportedCapability{CapabilityId{}},
       "UnsupportedCapability(CapabilityId([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]))"},
      {InvalidGraph{view_graph_error::UnknownDependency{PassId{2}, PassId{9}}},
       "InvalidGraph(UnknownDependency { pass: PassId(2), dependency: PassId(9) })"},
      {InvalidFramePayload{"missing_present_payload"}, "InvalidFramePayload(\"missing_present_payload\")"},
      {InvalidProfile{"Surface profile revision starts at one"},
       "InvalidProfile(\"Surface profile revision starts at one\")"},
      {SubmissionQueueFull{}, "SubmissionQueueFull"},
      {CompletionQueueFull{}, "CompletionQueueFull"},
      {CompletionSinkUnavailable{}, "CompletionSinkUnavailable"},
      {RegistryAuthority{"Surface already has a concrete driver"},
       "RegistryAuthority { message: \"Surface already has a concrete driver\" }"},
      {Disposed{}, "Disposed"},
  };
  // A new alternative without a case here fails at once. Together with the index check in the
  // loop, this proves that each alternative is covered exactly once. ASSERT rather than EXPECT
  // ends the test before a mismatched table is walked.
  ASSERT_EQ(cases.size(), std::variant_size_v<SurfaceError>);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first.index(), i);
    EXPECT_EQ(debug_text(cases[i].first), cases[i].second);
  }
  // The mirror image of the case in the table: an epoch of zero is still a present value and
  // prints as Some(Epoch(0)), not as None.
  EXPECT_EQ(debug_text(StalePresentedEpoch{Epoch{0}, std::nullopt}),
            "StalePresentedEpoch { expected: Some(Epoch(0)), got: None }");
}

TEST(SurfaceErrorTextTest, TextsAreQuotedWithEscapes) {
  using namespace surface_error;
  // The raw string shows the output literally: the quote, backslash, newline and tab each come out
  // as a two-character escape.
  EXPECT_EQ(debug_text(RegistryAuthority{"a \"b\"\\c\nd\te"}),
            R"(RegistryAuthority { message: "a \"b\"\\c\nd\te" })");
  // A control character without a short escape is written as its hex code point in braces, without
  // leading zeros.
  EXPECT_EQ(debug_text(InvalidProfile{"\x01"s}), R"(InvalidProfile("\u{1}"))");
}

TEST(SurfaceErrorTextTest, IdentityRecordsOnTheirOwn) {
  EXPECT_EQ(debug_text(vesk_identity::Id128{}), "\"00000000000000000000000000000000\"");
  // The first byte of the array supplies the leading two hex digits, and the digits are lowercase.
  EXPECT_EQ(debug_text(CoordinatorId{{{0xFF}}}), "CoordinatorId(\"ff000000000000000000000000000000\")");
  EXPECT_EQ(debug_text(Epoch{18446744073709551615u}), "Epoch(18446744073709551615)");
}

TEST(SurfaceErrorTextTest, PrettyFormPutsOneFieldPerLine) {
  using namespace surface_error;
  EXPECT_EQ(pretty_debug_text(EpochRegressed{Epoch{7}, Epoch{5}}),
            "EpochRegressed {\n"
            "    last_complete: Epoch(\n"
            "        7,\n"
            "    ),\n"
            "    got: Epoch(\n"
            "        5,\n"
            "    ),\n"
            "}");
  EXPECT_EQ(pretty_debug_text(LostSurface{sample_surface(2)}),
            "LostSurface(\n"
            "    SurfaceId {\n"
            "        coordinator: CoordinatorId(\n"
            "            \"00112233445566778899aabbccddeeff\",\n"
            "        ),\n"
            "        index: 3,\n"
            "        generation: 2,\n"
            "    },\n"
            ")");
  // An empty optional stays on its field's line, while a present one opens two levels, one for
  // Some and one for the epoch within it.
  EXPECT_EQ(pretty_debug_text(StalePresentedEpoch{std::nullopt, Epoch{4}}),
            "StalePresentedEpoch {\n"
            "    expected: None,\n"
            "    got: Some(\n"
            "        Epoch(\n"
            "            4,\n"
            "        ),\n"
            "    ),\n"
            "}");
  EXPECT_EQ(pretty_debug_text(Disposed{}), "Disposed");
}

}  // namespace
}  // namespace vesk_app
