/*
 * Drives the update check and the download after it against bodies held in memory, with real
 * folders for the installed bundle and the updates. A test serves artifacts and fills `feed`,
 * calls start() for a new shared state and worker, then check() or check_and_download(), and reads
 * the result from events, saved state, requested URLs and staged files. Bodies, recorded calls and
 * folders outlive start(), so they carry over between the rounds of one test, while events begin
 * anew. The last test runs the real worker loop on a thread of its own, with the download held at
 * a gate.
 */
#include "framework/update/update_check.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/json/record.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/semantic_version.h"
#include "framework/update/tests/package_writer.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/tests/stepped_wait.h"
#include "framework/update/update_download.h"
#include "framework/update/update_hooks.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::read_file;
using vesk_testing::write_file;
using vesk_update_testing::PackageWriter;

// A feed server at http://h/u, an installed bundle and an updates folder, and the worker of one
// client configuration over them.
class UpdateCheckTest : public ::testing::Test {
 protected:
  vesk_testing::ScratchDir scratch{"update-check"};
  vesk_update_testing::KeyPair pair = vesk_update_testing::key_pair();
  vesk_update_testing::MemoryFetcher fetcher;
  // Newer than the default installed 1.2.0 but without platforms: a test must add an artifact
  // before a check can offer anything.
  Feed feed{"test.app", "2.0.0", "Notes", {}};
  std::shared_ptr<UpdateShared> shared;
  UpdateWorker worker;

  // The updates folder is left uncreated, so that a test can put a file in its place or see that
  // nothing made it.
  UpdateCheckTest() { fs::create_directories(scratch.path() / "installed"); }

  // Automatic download is off, so a check stops at its offer. The default version text matters as
  // well: the fallback test keys its delta by exactly `1.2.0`.
  UpdateConfig config(std::string installed_version = "1.2.0") const {
    UpdateConfig c = vesk_update_testing::test_config(pair.public_key);
    c.app_id = "test.app";
    c.version = std::move(installed_version);
    c.bundle_path = scratch.path() / "installed";
    c.updates_dir = scratch.path() / "updates";
    c.auto_download = false;
    return c;
  }

  // Replaces the shared state, which drops earlier events, commands and offers. What a test puts
  // straight into `shared->state` must therefore come after this call. `saved` is taken as given;
  // the state file on disk is not read here.
  void start(UpdateConfig c, Saved saved = {}) {
    shared = vesk_update_testing::make_shared_state(std::move(c), std::move(saved));
    fetcher.observed = shared;
    worker = UpdateWorker{shared, fetcher.fetcher()};
  }
  void start() { start(config()); }

  // Serves `bytes` as the file `name` and returns its artifact.
  Artifact serve(std::string name, std::string bytes, ArtifactKind kind = ArtifactKind::bundle) {
    // Size, hash and signature are taken before the next line moves the bytes away. They describe
    // the body as served now, so a test that alters the body later gets an artifact that no longer
    // matches it.
    Artifact artifact{name, kind, bytes.size(), blake3_hex(bytes), vesk_update_testing::signature_text(pair, bytes)};
    fetcher.bodies["http://h/u/" + name] = std::move(bytes);
    return artifact;
  }
  // Publishes `feed`, signed.
  void publish() {
    // Written once and used for both bodies, because the signature has to cover the exact text
    // that is served.
    const std::string text = vesk_json::write_compact(feed);
    fetcher.bodies["http://h/u/feed.json"] = text;
    fetcher.bodies["http://h/u/feed.json.sig"] = vesk_update_testing::signature_text(pair, text);
  }
  // Publishes the feed and runs the check, then whatever it queued.
  void check() {
    // Publishing each time means that changes a test made to `feed` since the last check are
    // signed and served.
    publish();
    // With automatic downloads on, the download command is still in the queue when this returns; a
    // test that wants the download calls download_offer() itself.
    run_update_check(worker);
  }

  std::vector<UpdateEvent> events() {
    // Copies under the state lock and leaves the events in place, so phases() and errors() can
    // each go through the full list again.
    std::lock_guard lock(shared->state_mutex);
    return {shared->state.events.begin(), shared->state.events.end()};
  }
  std::vector<UpdatePhase> phases() {
    std::vector<UpdatePhase> out;
    for (const UpdateEvent& e : events()) {
      if (const auto* p = std::get_if<PhaseChanged>(&e)) out.push_back(p->phase);
    }
    return out;
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const UpdateEvent& e : events()) {
      if (const auto* t = std::get_if<ErrorText>(&e)) out.push_back(t->text);
    }
    return out;
  }
  UpdatePhase phase() {
    std::lock_guard lock(shared->state_mutex);
    return shared->state.phase;
  }
  // Carries over the saved state, the commands and the offer; other members keep their defaults.
  // Phase and events have to be read through their own helpers.
  UpdateState state_copy() {
    std::lock_guard lock(shared->state_mutex);
    UpdateState copy;
    copy.saved = shared->state.saved;
    copy.commands = shared->state.commands;
    copy.offer = shared->state.offer;
    return copy;
  }
  std::vector<std::string> artifact_urls() const {
    std::vector<std::string> out;
    for (const auto& call : fetcher.calls) {
      // The signature needs a test of its own, since `feed.json.sig` does not end with
      // `feed.json`. Calls pile up across start(), so a test with several rounds clears them
      // first.
      if (!call.url.ends_with("feed.json") && !call.url.ends_with("feed.json.sig")) out.push_back(call.url);
    }
    return out;
  }
};

// A package of one file and its artifact.
PackageWriter one_file(std::string_view content) {
  PackageWriter files;
  files.data("bin/murmel", content, true);
  return files;
}

TEST(SemanticVersionTest, Parsing) {
  // The first hyphen opens the pre-release and a later one belongs to its identifier, hence `x-y`.
  // Build identifiers may have leading zeros (`007`), while the pre-release `01` is refused below.
  const auto full = parse_semantic_version("1.20.3-rc.1.x-y+build.007");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->major, 1u);
  EXPECT_EQ(full->minor, 20u);
  EXPECT_EQ(full->patch, 3u);
  EXPECT_EQ(full->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(full->build, (std::vector<std::string>{"build", "007"}));
  // 18446744073709551616 is 2^64, one more than a 64-bit number holds: it must be refused, not
  // wrapped to 0.
  for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "1.2.3-a_b", "a.b.c",
                          "1.2.3+x!", "18446744073709551616.0.0", ""}) {
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
  }
}

TEST_F(UpdateCheckTest, VersionOrder) {
  struct Case {
    std::string installed;
    std::string offered;
    bool newer;
  };
  // Unlike SemVer precedence, build metadata counts here: 1.3.0+2 is newer than 1.3.0, and of two
  // equal numbers the one with more leading zeros is newer, so `+01` follows `+1`. Numbers compare
  // by value, which puts 1.10.0 above 1.2.0.
  std::vector<Case> cases = {
      {"1.3.0", "1.3.0", false},           {"1.3.0", "1.3.0-beta.1", false}, {"1.3.0", "1.3.0+2", true},
      {"1.0.0+01", "1.0.0+1", false},      {"1.0.0+1", "1.0.0+01", true},    {"1.0.0+1", "1.0.0+a", true},
      {"1.0.0+a", "1.0.0+a.b", true},      {"1.0.0+a.b", "1.0.0+a", false},  {"1.2.0", "1.10.0", true},
      {"1.0.0-rc.1+9", "1.0.0-rc.1", false},
  };
  // In rising order. The first loop expects an update from each rung to the next, the second
  // expects none from a higher rung back to the lowest.
  const std::vector<std::string> ladder = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  for (std::size_t i = 1; i < ladder.size(); ++i) cases.push_back({ladder[i - 1], ladder[i], true});
  for (std::size_t i = 1; i < ladder.size(); ++i) cases.push_back({ladder[i], ladder[0], false});

  for (const Case& c : cases) {
    // Drops the last round's bodies and calls. It has to come before serve(), which fills the
    // bodies again, and before start(), which ties the fetcher to the new state.
    fetcher = {};
    feed.version = c.offered;
    feed.platforms["linux-universal"].full = serve("full.pkg", one_file("new").build());
    start(config(c.installed));
    check();
    EXPECT_EQ(phase(), c.newer ? UpdatePhase::Available : UpdatePhase::UpToDate) << c.installed << " -> " << c.offered;
  }

  // The package of the last case is still in the feed, so the version text is what makes this
  // check fail.
  feed.version = "1.2";
  start(config("1.2.0"));
  check();
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_TRUE(errors()[0].starts_with("update feed: version `1.2` is not SemVer: ")) << errors()[0];
}

TEST_F(UpdateCheckTest, FeedRules) {
  feed.platforms["linux-universal"].full = serve("full.pkg", one_file("new").build());

  // A skipped version is never parsed.
  feed.version = "not a version";
  // Parsing this text would end in an error, as it does for `1.2`. UpToDate shows that the skipped
  // list is compared as plain text beforehand.
  start(config(), Saved{{"not a version"}, std::nullopt, std::nullopt});
  check();
  EXPECT_EQ(phases(), (std::vector<UpdatePhase>{UpdatePhase::UpToDate}));

  // An installed version that is not SemVer fails every check, naming it.
  feed.version = "2.0.0";
  start(config("1.2"));
  check();
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_TRUE(errors()[0].starts_with("update feed: version `1.2` is not SemVer: ")) << errors()[0];

  feed.app_id = "other";
  start();
  check();
  EXPECT_EQ(errors(), (std::vector<std::string>{"update feed: the feed is for `other`, not `test.app`"}));
  EXPECT_EQ(phase(), UpdatePhase::Failed);
}

TEST_F(UpdateCheckTest, PlatformsAndArtifacts) {
  // The tests use `linux-x86_64` as this platform's own key, so their expectations assume a Linux
  // build for x86-64.
  EXPECT_EQ(universal_platform_key(), "linux-universal");
  const Artifact full = serve("full.pkg", one_file("new").build());
  const Artifact delta = serve("delta.pkg", one_file("delta").build());

  // Only the universal key: used.
  feed.platforms = {{"linux-universal", PlatformRelease{full, {}}}, {"macos-x86_64", PlatformRelease{delta, {}}}};
  start();
  check();
  EXPECT_EQ(phase(), UpdatePhase::Available);
  EXPECT_EQ(state_copy().offer->second, full);

  // This platform's key without a fitting delta or a full package: nothing, whatever the universal
  // entry has. Neither key: nothing.
  feed.platforms = {{"linux-x86_64", PlatformRelease{std::nullopt, {{"1.1.0", delta}}}},
                    {"linux-universal", PlatformRelease{full, {}}}};
  start();
  check();
  EXPECT_EQ(phases(), (std::vector<UpdatePhase>{UpdatePhase::UpToDate}));
  feed.platforms = {{"macos-universal", PlatformRelease{full, {}}}};
  start();
  check();
  EXPECT_EQ(phases(), (std::vector<UpdatePhase>{UpdatePhase::UpToDate}));

  // A delta is keyed by the installed version's exact text.
  feed.platforms = {{"linux-x86_64", PlatformRelease{full, {{"1.2", delta}}}}};
  start();
  check();
  // `1.2` is not the text `1.2.0`, so the delta is passed over and the full package of the same
  // entry is offered.
  EXPECT_EQ(state_copy().offer->second, full);
  feed.platforms = {{"linux-x86_64", PlatformRelease{full, {{"1.2.0", delta}}}}};
  start();
  check();
  EXPECT_EQ(state_copy().offer->second, delta);
}

TEST_F(UpdateCheckTest, OfferWithoutAutomaticDownload) {
  const Artifact full = serve("full.pkg", one_file("new").build());
  feed.platforms["linux-x86_64"].full = full;
  start();
  check();
  EXPECT_EQ(phase(), UpdatePhase::Available);
  const UpdateInfo info{"2.0.0", std::nullopt, std::nullopt, 0, true, true, "Notes", full.size};
  EXPECT_EQ(events(), (std::vector<UpdateEvent>{PhaseChanged{UpdatePhase::Available}, UpdateFound{info}}));
  // The check asked for the feed and its signature but not for the package.
  EXPECT_EQ(artifact_urls(), std::vector<std::string>{});
  const UpdateState state = state_copy();
  EXPECT_TRUE(state.commands.empty());
  // The offer keeps the whole feed beside the chosen artifact, not the artifact alone.
  EXPECT_EQ(state.offer, (std::pair<Feed, Artifact>{feed, full}));

  // With automatic downloads the download is queued.
  UpdateConfig automatic = config();
  automatic.auto_download = true;
  start(automatic);
  check();
  EXPECT_EQ(state_copy().commands, std::deque<std::uint8_t>{download_command});
  EXPECT_EQ(artifact_urls(), std::vector<std::string>{});
}

TEST_F(UpdateCheckTest, AlreadyStagedVersionIsReady) {
  feed.platforms["linux-x86_64"].full = serve("full.pkg", one_file("new").build());
  Saved saved;
  // The test creates nothing at this path: the recorded version, equal to the feed's, is enough
  // for Ready.
  saved.staged = Staged{"2.0.0", {}, ArtifactKind::bundle, "/s/2.0.0"};
  start(config(), saved);
  // An offer for another version, set after start() because that replaces the state. It must
  // survive the check, which shows that a staged version makes no new offer.
  const std::pair<Feed, Artifact> earlier{Feed{"test.app", "1.9.0", "", {}}, Artifact{}};
  {
    std::lock_guard lock(shared->state_mutex);
    shared->state.offer = earlier;
  }
  check();
  EXPECT_EQ(events(), (std::vector<UpdateEvent>{PhaseChanged{UpdatePhase::Ready}}));
  EXPECT_EQ(state_copy().offer, earlier);
  EXPECT_EQ(artifact_urls(), std::vector<std::string>{});
}

// The download, run right after a check that offered the feed's release.
class UpdateDownloadTest : public UpdateCheckTest {
 protected:
  fs::path staging() const { return scratch.path() / "updates" / "staged"; }
  // A failed assertion leaves this helper alone: the download is skipped, but the calling test
  // goes on to its own expectations.
  void check_and_download() {
    check();
    ASSERT_EQ(phase(), UpdatePhase::Available) << ::testing::PrintToString(errors());
    download_offer(worker);
  }
  // Reads the state back from disk, to be compared with the copy in memory that state_copy()
  // gives.
  Saved saved_file() { return load_update_state(scratch.path() / "updates"); }
};

TEST_F(UpdateDownloadTest, StagesARebuiltRelease) {
  const Artifact full = serve("full.pkg", one_file("new program").build());
  feed.platforms["linux-x86_64"].full = full;
  start();
  check_and_download();
  EXPECT_EQ(phases(), (std::vector<UpdatePhase>{UpdatePhase::Available, UpdatePhase::Downloading, UpdatePhase::Ready}));
  bool progressed = false;
  for (const UpdateEvent& e : events()) {
    // Each progress event overwrites the flag, so its final value speaks for the last one, which
    // must report the full size out of the full size.
    if (const auto* p = std::get_if<DownloadProgress>(&e)) progressed = *p == DownloadProgress{full.size, full.size};
  }
  EXPECT_TRUE(progressed);
  EXPECT_EQ(read_file(staging() / "2.0.0" / "bin" / "murmel"), "new program");
  const Staged staged{"2.0.0", make_update_info(feed, full.size), ArtifactKind::bundle, (staging() / "2.0.0").string()};
  const Saved expected{{}, staged, InstallPolicy::Idle};
  EXPECT_EQ(saved_file(), expected);
  EXPECT_EQ(state_copy().saved, expected);
  // The artifact is fetched with its own size as the limit.
  ASSERT_EQ(fetcher.calls.size(), 3u);
  // The feed and its signature are the first two calls, which makes index 2 the artifact.
  EXPECT_EQ(fetcher.calls[2].byte_limit, full.size);
}

TEST_F(UpdateDownloadTest, InstallPolicyOfTheStagedRelease) {
  feed.platforms["linux-x86_64"].full = serve("full.pkg", one_file("new program").build());
  // Every round starts without a staged release in memory, so 2.0.0 is offered and staged again
  // although the folder of the round before is still there.
  for (const std::optional<InstallPolicy> before :
       {std::optional{InstallPolicy::Now}, std::optional{InstallPolicy::Quit}, std::optional{InstallPolicy::Idle},
        std::optional<InstallPolicy>{}}) {
    UpdateConfig c = config();
    c.install_policy = InstallPolicy::Idle;
    start(c, Saved{{}, std::nullopt, before});
    check_and_download();
    // Of the saved policies only Now outlives a new staging. Quit, Idle or none gives way to the
    // configured Idle.
    const InstallPolicy expected = before == InstallPolicy::Now ? InstallPolicy::Now : InstallPolicy::Idle;
    EXPECT_EQ(state_copy().saved.install, expected);
    EXPECT_EQ(saved_file().install, expected);
  }
}

TEST_F(UpdateDownloadTest, InstallerFileReplacesAnEarlierOne) {
  const Artifact msi = serve("setup.msi", "installer bytes", ArtifactKind::msi);
  feed.platforms["linux-x86_64"].full = msi;
  // 32 bytes against the new 15: a write that did not cut the file short would leave the old tail
  // behind. The name comes from app id and version, not from the served `setup.msi`.
  write_file(staging() / "test.app-2.0.0.msi", "an older download that is longer");
  start();
  check_and_download();
  EXPECT_EQ(phase(), UpdatePhase::Ready);
  EXPECT_EQ(read_file(staging() / "test.app-2.0.0.msi"), "installer bytes");
  ASSERT_TRUE(state_copy().saved.staged.has_value());
  EXPECT_EQ(state_copy().saved.staged->kind, ArtifactKind::msi);
  EXPECT_EQ(state_copy().saved.staged->path, (staging() / "test.app-2.0.0.msi").string());
}

// A delta that needs a file the installed bundle does not hold as it was.
PackageWriter delta_on_changed_file() {
  PackageWriter files;
  // The entry stores the hash of this content and no bytes, so it can be met only by an installed
  // file with the same content.
  files.unchanged("bin/murmel", "the installed program as it was built");
  return files;
}

TEST_F(UpdateDownloadTest, DeltaFallsBackToTheFullPackage) {
  // Differs from the content whose hash the delta records, so the delta cannot be rebuilt from
  // this bundle.
  write_file(scratch.path() / "installed" / "bin" / "murmel", "changed since");
  write_file(staging() / "2.0.0" / "left over", "from an earlier attempt");
  const Artifact delta = serve("delta.pkg", delta_on_changed_file().build());
  const Artifact full = serve("full.pkg", one_file("whole program").build());
  // The fallback has to work from whichever platform entry supplied the delta, the exact key or
  // the universal one.
  for (const std::string key : {"linux-x86_64", "linux-universal"}) {
    feed.platforms = {{key, PlatformRelease{full, {{"1.2.0", delta}}}}};
    start();
    fetcher.calls.clear();
    check_and_download();
    EXPECT_EQ(artifact_urls(), (std::vector<std::string>{"http://h/u/delta.pkg", "http://h/u/full.pkg"})) << key;
    // Downloading appears twice, once for the delta and once for the full package, with no Failed
    // between them.
    EXPECT_EQ(phases(), (std::vector<UpdatePhase>{UpdatePhase::Available, UpdatePhase::Downloading,
                                                  UpdatePhase::Downloading, UpdatePhase::Ready}))
        << key;
    EXPECT_EQ(read_file(staging() / "2.0.0" / "bin" / "murmel"), "whole program");
    EXPECT_FALSE(fs::exists(staging() / "2.0.0" / "left over"));
    // The release was offered as the delta, and that is what it is shown as.
    EXPECT_EQ(state_copy().saved.staged->info.download_bytes, delta.size);
    EXPECT_EQ(state_copy().saved.staged->kind, ArtifactKind::bundle);
  }
}

TEST_F(UpdateDownloadTest, FullPackageThatDoesNotFitHasNoFallback) {
  write_file(scratch.path() / "installed" / "bin" / "murmel", "changed since");
  const Artifact full = serve("full.pkg", delta_on_changed_file().build());
  feed.platforms["linux-x86_64"].full = full;
  start();
  check_and_download();
  EXPECT_EQ(errors(), (std::vector<std::string>{"update feed: the feed has no full package"}));
  // The package that did not fit is already the full one, so it is not fetched a second time.
  EXPECT_EQ(artifact_urls(), (std::vector<std::string>{"http://h/u/full.pkg"}));
  EXPECT_EQ(state_copy().saved, Saved{});
}

TEST_F(UpdateDownloadTest, UnwritableStateFileStillStages) {
  // A folder under the state file's name makes saving fail. The release still counts as staged in
  // memory, and no error is reported.
  fs::create_directories(scratch.path() / "updates" / "state.json");
  feed.platforms["linux-x86_64"].full = serve("full.pkg", one_file("new program").build());
  start();
  check_and_download();
  EXPECT_EQ(phase(), UpdatePhase::Ready);
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(state_copy().saved.staged.has_value());
}

TEST_F(UpdateDownloadTest, UpdatesFolderThatIsAFile) {
  // The check needs no folder and still makes its offer; the download fails when it needs a folder
  // below this file.
  write_file(scratch.path() / "updates", "a file");
  feed.platforms["linux-x86_64"].full = serve("full.pkg", one_file("new program").build());
  start();
  check_and_download();
  // The system's message alone; nothing is fetched.
  EXPECT_EQ(errors(), (std::vector<std::string>{"Not a directory"}));
  EXPECT_TRUE(artifact_urls().empty());
  EXPECT_EQ(phase(), UpdatePhase::Failed);
}

TEST_F(UpdateDownloadTest, ArtifactLongerThanTheFeedSaysEndsTheFetch) {
  Artifact full = serve("full.pkg", one_file("new program").build());
  // The artifact keeps the size from before these four bytes, and that size is the fetch limit the
  // message names.
  fetcher.bodies["http://h/u/full.pkg"] += "more";
  fetcher.step = 1;
  feed.platforms["linux-x86_64"].full = full;
  start();
  check_and_download();
  EXPECT_EQ(errors(), (std::vector<std::string>{fmt::format("download failed: http://h/u/full.pkg: longer than {} bytes", full.size)}));
  EXPECT_EQ(state_copy().saved, Saved{});
  EXPECT_FALSE(fs::exists(staging() / "2.0.0"));
}

TEST_F(UpdateDownloadTest, NoOfferDoesNothing) {
  start();
  download_offer(worker);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(fetcher.calls.empty());
  // Without an offer the download returns before it creates its folder.
  EXPECT_FALSE(fs::exists(staging()));
}

}  // namespace
}  // namespace vesk_update

namespace vesk_update {
namespace {

// The worker is downloading when the application quits: the download and the staging finish,
// then the worker ends.
TEST_F(UpdateDownloadTest, AStopDuringADownloadLetsTheStagingFinish) {
  feed.platforms["linux-x86_64"].full = serve("full.pkg", one_file("new program").build());
  UpdateConfig c = config();
  c.auto_download = true;
  start(std::move(c));
  // Only published, not checked: the worker loop runs the check itself.
  publish();
  // The shared state exposes its clock as const, but the stepped wait has to advance it. The casts
  // hold only while that clock really is a ManualClock.
  auto clock = std::const_pointer_cast<vesk::ManualClock>(std::static_pointer_cast<const vesk::ManualClock>(shared->clock));
  std::mutex gate_mutex;
  // One condition serves both directions: the worker reports `downloading`, the test answers with
  // `released`. Both flags are guarded by `gate_mutex`.
  std::condition_variable gate;
  bool downloading = false;
  bool released = false;
  const Fetcher inner = fetcher.fetcher();
  const Fetcher blocking = [&](std::string_view url, std::uint64_t limit, const FetchProgress& progress) {
    // Requests for the feed and its signature pass straight through, so the worker can reach the
    // download before it is held.
    if (url.ends_with("full.pkg")) {
      std::unique_lock lock(gate_mutex);
      downloading = true;
      gate.notify_all();
      gate.wait(lock, [&] { return released; });
    }
    return inner(url, limit, progress);
  };
  // Optional, so that the test chooses when the worker is stopped and joined.
  std::optional<vesk_update_testing::SteppedWorker> running;
  running.emplace(shared, clock, blocking);
  // Each permit lets one wait run out and moves the clock by that wait's length. With none left, a
  // further wait blocks until the stop.
  running->wait.release(2);  // the first check at 30 s, which queues the download
  {
    std::unique_lock lock(gate_mutex);
    // Makes sure that the exit below falls inside the download, not before it.
    gate.wait(lock, [&] { return downloading; });
  }
  // The gate opens only after this call, so an exit that waited for the download would hang here.
  UpdateHooks(shared, InstallPorts{}).on_exit();  // nothing staged yet: nothing to install
  {
    // Set under the lock, so the worker cannot miss the change between testing the flag and going
    // to sleep.
    std::lock_guard lock(gate_mutex);
    released = true;
  }
  gate.notify_all();
  // Sets the stop flag while the download may still be under way. The state file and the staged
  // program are read after the join, when the worker can no longer be writing them.
  running.reset();  // joins: the worker ends after the staging
  EXPECT_EQ(saved_file().staged->version, "2.0.0");
  EXPECT_EQ(read_file(staging() / "2.0.0" / "bin" / "murmel"), "new program");
}

}  // namespace
}  // namespace vesk_update
