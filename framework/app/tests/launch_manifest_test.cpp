/*
 * Runs validate_launch_spec over whole specs and checks the error code and text, or the
 * ValidatedManifest that comes back. The manifest tests cover the order of ports, the numbering of
 * providers, the hashes and the capability list. Specs expected to pass go through validated(),
 * which turns an unexpected error into a test failure, while the table in Checks looks at the
 * result directly.
 */
#include "framework/app/launch_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk_app {
namespace {

// The name is needed twice, so it is copied, and the implementation text follows from it:
// port("a") is implemented by "impl-a".
PortProviderDecl port(std::string name, std::vector<std::string> dependencies = {}) {
  return PortProviderDecl{name, "impl-" + name, std::move(dependencies)};
}

// ADD_FAILURE marks the test as failed but does not leave it, so the caller carries on with an
// empty manifest. Callers that index into its lists should check a size first.
ValidatedManifest validated(const LaunchSpec& spec) {
  auto result = validate_launch_spec(spec);
  if (auto* error = std::get_if<LaunchSpecError>(&result)) {
    ADD_FAILURE() << launch_spec_error_text(*error);
    return {};
  }
  return std::get<ValidatedManifest>(std::move(result));
}

std::vector<std::string> port_names(const ValidatedManifest& manifest) {
  std::vector<std::string> names;
  for (const auto& entry : manifest.ports) names.push_back(entry.name);
  return names;
}

struct ManifestCase {
  std::string name;
  std::function<void(LaunchSpec&)> change;
  std::string code;  // empty: passes
  std::string message;
};

TEST(LaunchManifestTest, Checks) {
  // Blank texts are refused for the app name, digests and implementations, not just empty ones. A
  // dependency on an unknown port shares the code provider_cycle with real cycles and differs only
  // in its message. In the two-port cycle b is registered first, yet the message names a.
  const std::vector<ManifestCase> cases = {
      {"blank app name", [](LaunchSpec& s) { s.app_name = "   "; }, "empty_app_name",
       "LaunchSpec.app_name must be non-empty"},
      {"native host", [](LaunchSpec& s) { s.host_class = "native"; }, "", ""},
      {"unknown host", [](LaunchSpec& s) { s.host_class = "x"; }, "unsupported_host",
       "host_class 'x' not in supported_hosts [\"generic\", \"native\", \"wasm\"]"},
      {"escaped hosts",
       [](LaunchSpec& s) {
         // Host names are quoted with escapes in the message, so a quote, a backslash and a
         // newline each appear as a two-character escape.
         s.host_class = "x";
         s.supported_hosts = {"a\"b", "c\\d\n"};
       },
       "unsupported_host", "host_class 'x' not in supported_hosts [\"a\\\"b\", \"c\\\\d\\n\"]"},
      {"no hosts", [](LaunchSpec& s) { s.supported_hosts.clear(); }, "unsupported_host",
       "host_class 'generic' not in supported_hosts []"},
      {"blank digest", [](LaunchSpec& s) { s.source_digest = " "; }, "invalid_manifest",
       "foundation_contract_digest and source_digest must be non-empty"},
      {"unknown dependency", [](LaunchSpec& s) { s.port_providers = {port("a", {"b"})}; }, "provider_cycle",
       "port 'a' depends on unknown port 'b'"},
      {"two-port cycle", [](LaunchSpec& s) { s.port_providers = {port("b", {"a"}), port("a", {"b"})}; },
       "provider_cycle", "provider dependency cycle involving 'a'"},
      {"self dependency", [](LaunchSpec& s) { s.port_providers = {port("z", {"z"})}; }, "provider_cycle",
       "provider dependency cycle involving 'z'"},
      {"duplicate port", [](LaunchSpec& s) { s.port_providers = {port("a"), port("a")}; }, "duplicate_provider",
       "duplicate port provider 'a'"},
      {"blank port implementation", [](LaunchSpec& s) { s.port_providers = {PortProviderDecl{"a", " ", {}}}; },
       "empty_port_provider", "port provider implementation for 'a' must be non-empty"},
      {"namespace collision",
       [](LaunchSpec& s) {
         // Ports and assets share one set of names: "icons" is free, while "fonts" is already
         // taken by the port.
         s.port_providers = {port("fonts")};
         s.asset_providers = {NamedProviderDecl{"icons", "i"}, NamedProviderDecl{"fonts", "f"}};
       },
       "provider_namespace_collision", "provider 'fonts' cannot be both port and asset (namespace collision)"},
      {"missing required port", [](LaunchSpec& s) { s.required_ports = {"audio"}; }, "missing_required_port",
       "required Port 'audio' is not installed in LaunchSpec"},
      {"blank capability", [](LaunchSpec& s) { s.capabilities = {CapabilityDecl{}}; }, "empty_capability",
       "capability entries must be non-empty"},
      {"bad manifest JSON", [](LaunchSpec& s) { s.manifest_json = "{"; }, "invalid_manifest", ""},
      {"empty scene id", [](LaunchSpec& s) { s.scene_ids = {""}; }, "invalid_scene_id",
       "scene id `` must be non-empty ASCII letters, digits, `-`, `_` or `.`"},
      {"spaced scene id", [](LaunchSpec& s) { s.scene_ids = {"a b"}; }, "invalid_scene_id",
       "scene id `a b` must be non-empty ASCII letters, digits, `-`, `_` or `.`"},
      {"repeated scene id", [](LaunchSpec& s) { s.scene_ids = {"main", "x.y-z_1", "main"}; },
       "duplicate_scene_id", "scene id `main` is registered twice; ids must be unique"},
      {"window check before scene ids",
       [](LaunchSpec& s) {
         // A default WindowSpec has a blank name and the scene id is empty too; the window error
         // must win.
         s.windows = {WindowSpec{}};
         s.scene_ids = {""};
       },
       "invalid_window", "window names must be non-empty"},
  };
  for (const auto& test_case : cases) {
    LaunchSpec spec("app");
    test_case.change(spec);
    auto result = validate_launch_spec(spec);
    if (test_case.code.empty()) {
      EXPECT_TRUE(std::holds_alternative<ValidatedManifest>(result)) << test_case.name;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<LaunchSpecError>(result)) << test_case.name;
    const auto& error = std::get<LaunchSpecError>(result);
    EXPECT_EQ(error.code, test_case.code) << test_case.name;
    // An empty message means that only the code is compared, as for the malformed JSON, whose
    // parser text is not pinned.
    if (!test_case.message.empty()) {
      EXPECT_EQ(error.message, test_case.message) << test_case.name;
    }
  }
}

// Spaces are ignored when deciding whether a name is blank, but the accepted name is stored as
// given.
TEST(LaunchManifestTest, SurroundingSpacesStayInTheName) {
  LaunchSpec spec("  app  ");
  EXPECT_EQ(validated(spec).app_name, "  app  ");
  const auto failed = validate_launch_spec(LaunchSpec("   "));
  EXPECT_EQ(launch_spec_error_text(std::get<LaunchSpecError>(failed)),
            "launch failed: empty_app_name: LaunchSpec.app_name must be non-empty");
}

// Ports are placed in passes. A pass takes, in name order, those whose dependencies were placed in
// earlier passes. In the second row the first pass takes a and c, and the next takes aa and b.
// Although b needs only a, it has to wait for that next pass, which is why c comes before it.
TEST(LaunchManifestTest, PortOrderByPasses) {
  const struct {
    std::vector<PortProviderDecl> ports;
    std::vector<std::string> order;
  } cases[] = {
      {{port("c"), port("a", {"b"}), port("b")}, {"b", "c", "a"}},
      {{port("a"), port("aa", {"c"}), port("b", {"a"}), port("c")}, {"a", "c", "aa", "b"}},
  };
  for (const auto& test_case : cases) {
    LaunchSpec spec("app");
    spec.port_providers = test_case.ports;
    EXPECT_EQ(port_names(validated(spec)), test_case.order);
  }
}

// Indices run on across the kinds: surface 0, ports 1 and 2 in dependency order (b, then a), asset
// 3, extension 4. The identifiers list the same providers from the highest index down.
TEST(LaunchManifestTest, ProviderIndicesAndReversedIdentifiers) {
  LaunchSpec spec("app");
  spec.surfaces = {SurfaceDecl{"main", "gpu"}};
  spec.port_providers = {port("b"), port("a", {"b"})};
  spec.asset_providers = {NamedProviderDecl{"icons", "bundle"}};
  spec.extensions = {NamedProviderDecl{"spell", "hunspell"}};
  const auto manifest = validated(spec);
  // Stops the test if validation failed, before the indexing below would reach into empty lists.
  ASSERT_EQ(manifest.ports.size(), 2U);
  EXPECT_EQ(manifest.surfaces[0].index, 0U);
  EXPECT_EQ(manifest.ports[0].name, "b");
  EXPECT_EQ(manifest.ports[1].index, 2U);
  EXPECT_EQ(manifest.ports[1].implementation, "impl-a");
  EXPECT_EQ(manifest.assets[0].index, 3U);
  EXPECT_EQ(manifest.extensions[0].index, 4U);
  EXPECT_EQ(manifest.extensions[0].kind, "extension");
  EXPECT_EQ(manifest.provider_ids,
            (std::vector<std::string>{"extension:spell", "asset:icons", "port:a", "port:b", "surface:main"}));
}

// Expected hashes are the output of the b3sum tool over the texts named beside them.
TEST(LaunchManifestTest, DigestAgainstTheReferenceTool) {
  // The second digest is taken over a text that contains the first, so a change to the manifest
  // document means that both expected values must be computed again.
  LaunchSpec spec("app");
  const auto manifest = validated(spec);
  // b3sum of {"app":"app"}
  EXPECT_EQ(manifest.manifest_hash, "8fe50956ce5bfad5e3f35c0b2a187012e3a8bce82b7272ba01a2a71d7873a10c");
  // b3sum of "manifest:<hash>|source:source-unset|foundation:foundation-unset"
  EXPECT_EQ(manifest.launch_digest, "79baf81c90117257aa7e0a0ff93d8835117a03c7af8040d920b9a2ed3da6b80e");

  // b3sum of {"app":"Murmel \"q\""}: the name enters the document JSON-escaped.
  EXPECT_EQ(validated(LaunchSpec("Murmel \"q\"")).manifest_hash,
            "cf04b38299b3d775880ae00d1d739930c8439dc1557c4588bb30599fa1e6f593");

  // b3sum of {"a":[1,1.0,"x"],"b":{"c":2}}: keys sorted, spacing gone, 1.0 and 1 distinct, the
  // last of a repeated key kept.
  spec.manifest_json = R"( { "b" : {"c": 1, "c": 2}, "a": [1, 1.0, "x"] } )";
  EXPECT_EQ(validated(spec).manifest_hash, "ffb2355c1e02039804426b608aedca96894753fd722280d9cfbf9b98614e0a73");
}

// The source digest enters only the text behind launch_digest, where `source:source-unset` becomes
// `source:source-2`; the manifest document does not contain it.
TEST(LaunchManifestTest, SourceDigestChangesOnlyTheLaunchDigest) {
  LaunchSpec spec("app");
  const auto before = validated(spec);
  spec.source_digest = "source-2";
  const auto after = validated(spec);
  EXPECT_EQ(before.manifest_hash, after.manifest_hash);
  EXPECT_NE(before.launch_digest, after.launch_digest);
}

// The name list keeps repeats in the order given, while the gathered list holds one entry for each
// name, with the last declaration winning: "mic" carries the text "second". Its sequence is above
// that of "net", as fits a number taken at the later declaration.
TEST(LaunchManifestTest, CapabilitiesGatheredWithIncreasingSequence) {
  LaunchSpec spec("app");
  spec.capabilities = {CapabilityDecl{"mic", "first", 1, 2, 3}, CapabilityDecl{"net", "", 0, 0, 0},
                       CapabilityDecl{"mic", "second", 4, 5, 6}};
  // A blank secondary name is treated as absent, not as an error.
  spec.secondary_name = " ";
  const auto first = validated(spec);
  // Validating the same spec again must give higher numbers, so the counter outlives a single
  // call. Tests should compare sequences with each other and not with fixed values.
  const auto second = validated(spec);
  EXPECT_EQ(first.capability_names, (std::vector<std::string>{"mic", "net", "mic"}));
  EXPECT_FALSE(first.secondary_name.has_value());
  ASSERT_EQ(first.capabilities.size(), 2U);
  EXPECT_EQ(first.capabilities[0].capability.text, "second");
  EXPECT_EQ(first.capabilities[0].app_name, "app");
  EXPECT_GE(first.capabilities[0].sequence, 1U);
  EXPECT_GT(second.capabilities[0].sequence, first.capabilities[0].sequence);
  EXPECT_GT(first.capabilities[0].sequence, first.capabilities[1].sequence);
}

}  // namespace
}  // namespace vesk_app
