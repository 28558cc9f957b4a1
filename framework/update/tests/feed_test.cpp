/*
 * Checks how feed URLs are built, which feed texts are accepted, and how feeds and artifacts are
 * fetched and verified. The loading tests go through FeedServer: a test signs a text with the
 * server's key pair, stores it under its URL in the in-memory fetcher, and calls the loading code
 * with the worker. It then looks at the result, the requests the fetcher recorded and the events
 * in the shared state. Error messages are compared word for word, with line and column, so a
 * change of wording in the reader or the loader shows up here.
 */
#include "framework/update/feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/update/feed_loading.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_signature.h"

namespace vesk_update {
namespace {

using vesk_update_testing::key_pair;
using vesk_update_testing::make_shared_state;
using vesk_update_testing::MemoryFetcher;
using vesk_update_testing::signature_text;
using vesk_update_testing::test_config;

// All trailing slashes of the base collapse into one separator, and a file name that is already a
// full URL ignores the base.
TEST(FeedTest, FileUrls) {
  for (const char* base : {"http://h/u", "http://h/u/", "http://h/u//"}) {
    EXPECT_EQ(feed_file_url(base, "feed.json"), "http://h/u/feed.json") << base;
  }
  EXPECT_EQ(feed_file_url("http://h/u/", "x://y/z.pkg"), "x://y/z.pkg");
  EXPECT_EQ(feed_file_url("http://h/u", "sub/dir/a.pkg"), "http://h/u/sub/dir/a.pkg");
}

TEST(FeedTest, ReadingRules) {
  const auto minimal = parse_feed(R"({"app_id": "a", "version": "1.0.0"})");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(*minimal, (Feed{"a", "1.0.0", "", {}}));

  // Column 15 is the closing brace: only at the end of the object is it certain that the field is
  // missing.
  EXPECT_EQ(to_string(parse_feed(R"({"app_id": "a"})").error()), "missing field `version` at line 1 column 15");
  // The array form gives the fields by position, and the trailing ones, notes and platforms, may
  // be left off.
  EXPECT_EQ(parse_feed(R"(["a", "1.0.0"])").value(), (Feed{"a", "1.0.0", "", {}}));
  // Column 41 is the closing quote of the second "version", so the repeat is refused at its name,
  // before its value is read.
  EXPECT_EQ(to_string(parse_feed(R"({"app_id": "a", "version": "1", "version": "2"})").error()),
            "duplicate field `version` at line 1 column 41");
  EXPECT_EQ(to_string(parse_feed(R"({"app_id": "a", "version": "1"} x)").error()),
            "trailing characters at line 1 column 33");

  // "full" may not be left off in the array form, but it may be null; in the object form it is
  // optional.
  EXPECT_EQ(to_string(parse_feed(R"({"app_id": "a", "version": "1", "platforms": {"linux-x86_64": []}})").error()),
            "invalid length 0, expected struct PlatformRelease with 2 elements at line 1 column 64");
  // Here only the deltas are left off; the null fills the place of "full".
  EXPECT_EQ(parse_feed(R"({"app_id": "a", "version": "1", "platforms": {"linux-x86_64": [null]}})")
                .value()
                .platforms.at("linux-x86_64"),
            PlatformRelease{});
  const auto nothing = parse_feed(R"({"app_id": "a", "version": "1", "platforms": {"p": {"full": null}}})");
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->platforms.at("p").full.has_value());
  EXPECT_TRUE(nothing->platforms.at("p").deltas.empty());

  // A repeated platform keeps its last value; a full release with a delta, in both forms.
  const auto full = parse_feed(R"({"app_id": "a", "version": "2.0.0", "notes": "n", "platforms": {
      "p": {"full": null},
      "p": {"full": {"file": "a.pkg", "kind": "bundle", "size": 10, "blake3": "b", "signature": "s", "x": 1},
            "deltas": {"1.0.0": ["d.pkg", "msi", 3, "c", "t"]}}}})");
  ASSERT_TRUE(full.has_value()) << to_string(full.error());
  const PlatformRelease& release = full->platforms.at("p");
  // The object form carries an extra member "x", which the reader skips. The delta is in the array
  // form, with its values in the order file, kind, size, blake3, signature.
  EXPECT_EQ(release.full, (Artifact{"a.pkg", ArtifactKind::bundle, 10, "b", "s"}));
  EXPECT_EQ(release.deltas.at("1.0.0"), (Artifact{"d.pkg", ArtifactKind::msi, 3, "c", "t"}));
  EXPECT_EQ(full->notes, "n");
}

// A worker whose fetcher serves the files of one feed at http://h/u.
struct FeedServer {
  // The declaration order matters, as members are initialised in it: the configuration in shared
  // needs the public key from pair, and worker needs both shared and fetcher.
  vesk_update_testing::KeyPair pair = key_pair();
  std::shared_ptr<UpdateShared> shared = make_shared_state(test_config(pair.public_key));
  MemoryFetcher fetcher;
  UpdateWorker worker{shared, fetcher.fetcher()};

  FeedServer() { fetcher.observed = shared; }

  // Takes any signature without checking it, so that a test can serve a wrong or an overlong one.
  void serve(std::string feed, std::string signature) {
    fetcher.bodies["http://h/u/feed.json"] = std::move(feed);
    fetcher.bodies["http://h/u/feed.json.sig"] = std::move(signature);
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& call : fetcher.calls) out.push_back(call.url);
    return out;
  }
  // Loading a feed must leave no trace in the status: no event and no change of phase, unlike the
  // download of an artifact.
  bool status_untouched() {
    std::lock_guard lock(shared->state_mutex);
    return shared->state.events.empty() && shared->state.phase == UpdatePhase::Initial;
  }
};

TEST(FeedTest, LoadVerifiesBeforeParsing) {
  FeedServer server;
  const std::string feed = R"({"app_id": "ai.murmel.app", "version": "1.2.0"})";
  // The added newline shows that a signature file ending in one still verifies.
  server.serve(feed, signature_text(server.pair, feed) + "\n");
  const auto loaded = load_feed(server.worker);
  ASSERT_TRUE(loaded.has_value()) << to_string(loaded.error());
  EXPECT_EQ(loaded->version, "1.2.0");
  // Exactly two requests, the feed before its signature, each with its own byte limit.
  EXPECT_EQ(server.urls(), (std::vector<std::string>{"http://h/u/feed.json", "http://h/u/feed.json.sig"}));
  EXPECT_EQ(server.fetcher.calls[0].byte_limit, max_feed_bytes);
  EXPECT_EQ(server.fetcher.calls[1].byte_limit, max_feed_signature_bytes);
  EXPECT_TRUE(server.status_untouched());
}

TEST(FeedTest, LoadFailures) {
  {
    SCOPED_TRACE("feed.json fails: the signature is never asked for");
    FeedServer server;
    // Nothing has been served, so the very first request fails.
    const auto loaded = load_feed(server.worker);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(to_string(loaded.error()), "download failed: http://h/u/feed.json: not found");
    EXPECT_EQ(server.urls(), std::vector<std::string>{"http://h/u/feed.json"});
    EXPECT_TRUE(server.status_untouched());
  }
  {
    SCOPED_TRACE("not JSON and badly signed: the signature fails first");
    FeedServer server;
    // Two faults at once: the text is not JSON, and the signature comes from another key pair.
    // Getting NotSigned shows that the text is not parsed before its signature has been checked.
    server.serve("not json", signature_text(key_pair(8), "not json"));
    const auto loaded = load_feed(server.worker);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), (UpdateError{UpdateError::NotSigned{"feed.json"}}));
    EXPECT_TRUE(server.status_untouched());
  }
  {
    SCOPED_TRACE("signed but not a feed");
    FeedServer server;
    const std::string feed = R"({"app_id": "a"})";
    server.serve(feed, signature_text(server.pair, feed));
    const auto loaded = load_feed(server.worker);
    ASSERT_FALSE(loaded.has_value());
    // The signature is right here, so the parser's own message comes through, behind the prefix
    // "update feed: ".
    EXPECT_EQ(to_string(loaded.error()), "update feed: missing field `version` at line 1 column 15");
  }
  {
    SCOPED_TRACE("a feed over the limit is never held whole");
    FeedServer server;
    server.fetcher.step = 64 << 10;
    // One byte over the limit. The content does not matter, because the download fails before
    // anything is verified or parsed.
    const std::string feed(max_feed_bytes + 1, ' ');
    server.serve(feed, signature_text(server.pair, feed));
    const auto loaded = load_feed(server.worker);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(to_string(loaded.error()), "download failed: http://h/u/feed.json: longer than 1048576 bytes");
    // The single request is the feed itself; its signature was not asked for.
    EXPECT_EQ(server.urls().size(), 1u);
  }
  {
    SCOPED_TRACE("a signature over its limit");
    FeedServer server;
    const std::string feed = R"({"app_id": "a", "version": "1"})";
    // The signature at the end is a right one; the 4096 spaces before it already use up the limit,
    // so the body is too long.
    server.serve(feed, std::string(max_feed_signature_bytes, ' ') + signature_text(server.pair, feed));
    const auto loaded = load_feed(server.worker);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(to_string(loaded.error()), "download failed: http://h/u/feed.json.sig: longer than 4096 bytes");
  }
}

TEST(FeedTest, ArtifactFetchReportsItsDownload) {
  FeedServer server;
  server.fetcher.step = 1;
  const std::string body(200, 'p');
  server.fetcher.bodies["http://h/u/a.pkg"] = body;
  const auto fetched = fetch_feed_file(server.worker, "a.pkg", body.size(), body.size(), "1.2.0");
  ASSERT_TRUE(fetched.has_value());
  EXPECT_EQ(*fetched, body);
  ASSERT_EQ(server.fetcher.calls.size(), 1u);
  // The phase must have changed before the request is made, not when the first bytes arrive.
  EXPECT_EQ(server.fetcher.calls[0].phase_at_call, UpdatePhase::Downloading);
  EXPECT_EQ(server.fetcher.calls[0].byte_limit, 200u);

  // Held to the end of the test, because events is a reference into the state this mutex guards.
  std::lock_guard lock(server.shared->state_mutex);
  const auto& events = server.shared->state.events;
  // One phase change and one progress event for each whole percent: 200 bytes make 2 bytes a
  // percent, so 1 + 100 = 101. The first byte alone is half a percent and reports nothing, which
  // is why the first progress event says 2.
  ASSERT_EQ(events.size(), 101u);
  EXPECT_EQ(events.front(), UpdateEvent(PhaseChanged{UpdatePhase::Downloading}));
  EXPECT_EQ(events[1], UpdateEvent(DownloadProgress{2, 200}));
  EXPECT_EQ(events.back(), UpdateEvent(DownloadProgress{200, 200}));
}

TEST(FeedTest, ArtifactLongerThanItsSizeFailsAtTheDownloadAndShorterAtTheCheck) {
  FeedServer server;
  const std::string body = "0123456789";
  // Eleven bytes against a stated size of 10, under a name that is a full URL; the other body has
  // 9 bytes and a relative name.
  server.fetcher.bodies["x://y/a.pkg"] = body + "!";
  server.fetcher.bodies["http://h/u/short.pkg"] = body.substr(0, 9);
  // The size, hash and signature all describe the 10-byte body, which neither URL serves.
  Artifact artifact{"x://y/a.pkg", ArtifactKind::bundle, body.size(), blake3_hex(body), signature_text(server.pair, body)};

  const auto longer = fetch_feed_file(server.worker, artifact.file, artifact.size, artifact.size, "1.2.0");
  ASSERT_FALSE(longer.has_value());
  EXPECT_EQ(to_string(longer.error()), "download failed: x://y/a.pkg: longer than 10 bytes");

  artifact.file = "short.pkg";
  // The size is only an upper limit for the download, so a body that ends early is still returned
  // as a success. The caller has to run check_artifact on it.
  const auto shorter = fetch_feed_file(server.worker, artifact.file, artifact.size, artifact.size, "1.2.0");
  ASSERT_TRUE(shorter.has_value());
  // The hash and the signature would not match the short body either; the size is the fault that
  // gets reported.
  EXPECT_EQ(to_string(check_artifact(artifact, *shorter, server.pair.public_key).error()),
            "short.pkg is 9 bytes, the feed says 10");
  EXPECT_EQ(server.urls(), (std::vector<std::string>{"x://y/a.pkg", "http://h/u/short.pkg"}));
}

}  // namespace
}  // namespace vesk_update
