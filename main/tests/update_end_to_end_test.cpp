// The update client end to end: a signed feed on a loopback server, a real install folder whose
// program is a probe that says which release it was started from, the real worker thread on a
// stepped wait, and the real installation, relaunch and rollback.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "framework/json/record.h"
#include "framework/loopback/http_server.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/package_writer.h"
#include "framework/update/tests/stepped_wait.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_check.h"
#include "framework/update/update_state_files.h"
#include "main/tests/probe_lines.h"
#include "main/update_fetcher.h"
#include "main/update_setup.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vesk_testing::read_file;
using vesk_testing::write_file;
using testing::ProbeLines;
using vesk_update::UpdatePhase;

// The site map and its mutex stand before the server, whose handler uses them, so they are built
// before it and destroyed after it. The constructor body needs the server too, because the config
// and the feed carry its address.
struct EndToEnd {
  vesk_testing::ScratchDir dir{"murmel-update-e2e"};
  fs::path bundle = dir.path() / "apps/murmel";
  fs::path exe = bundle / "bin/murmel";
  std::string home = (dir.path() / "home").string();
  std::string data_home = (dir.path() / "data").string();
  vesk_update_testing::KeyPair pair = vesk_update_testing::key_pair();
  // The same program bytes serve both releases: the delta lists bin/murmel as unchanged, and the
  // version a started probe reports tells the releases apart.
  std::string probe = read_file(MURMEL_UPDATE_PROBE);
  std::mutex site_mutex;
  std::map<std::string, std::string> site;  // request target -> body
  vesk_loopback::HttpServer server{[this] {
    vesk_loopback::HttpServerOptions options;
    options.lifetime = 120s;
    options.handler = [this](const vesk_loopback::HttpRequestRecord& request) {
      std::lock_guard lock(site_mutex);
      vesk_loopback::HttpReply reply;
      const auto found = site.find(request.target);
      // The handler looks targets up as they stand, so a name that serve() was never given answers
      // 404.
      if (found == site.end()) {
        reply.status = 404;
      } else {
        reply.body = found->second;
      }
      return reply;
    };
    return options;
  }()};
  ProbeLines probe_lines{dir.path() / "probe.fifo"};
  // Counts the listener's calls, which come from the worker's thread while the test reads the
  // number, hence the atomic.
  std::atomic<int> update_flag_raised{0};
  int process_ends = 0;

  // The doubled braces are fmt's escapes for single ones. The URL is the folder "/u", under which
  // serve() files the feed, its signature and the packages. Each release carries its own config,
  // so that after an install the next start knows itself as 1.3.0.
  std::string config_json(std::string_view version) const {
    return fmt::format(
        R"({{"feed_url": "{}", "public_key": "{}", "app_id": "ai.murmel.app", "version": "{}", "layout": "linux_dir"}})",
        server.url("/u"), vesk_update_testing::public_key_text(), version);
  }

  // Lays out the installed 1.2.0. The words must be exactly "alpha beta", the text the delta's
  // patch starts from.
  EndToEnd() {
    write_file(exe, probe);
    fs::permissions(exe, fs::perms(0755));
    write_file(bundle / "version", "1.2.0");
    write_file(bundle / "share/words.txt", "alpha beta");
    write_file(bundle / "vesk-update.json", config_json("1.2.0"));
    publish_release();
  }

  void serve(const std::string& name, std::string body) {
    std::lock_guard lock(site_mutex);
    site["/u/" + name] = std::move(body);
  }
  vesk_update::Artifact artifact(const std::string& name, std::string bytes) {
    // Size, hash and signature are taken from the bytes first; only then are they moved into the
    // site, after which `bytes` must not be read.
    vesk_update::Artifact a{name, vesk_update::ArtifactKind::bundle, bytes.size(), vesk_update::blake3_hex(bytes),
                            vesk_update_testing::signature_text(pair, bytes)};
    serve(name, std::move(bytes));
    return a;
  }
  // 1.3.0, as a delta from 1.2.0 (the program unchanged, the words patched, the rest whole) and
  // as a full package.
  void publish_release() {
    vesk_update_testing::PackageWriter delta;
    delta.unchanged("bin/murmel", probe).executable = true;
    // The record's ten zero bytes stand for the ten bytes of "alpha beta", which stay as they are,
    // and " gamma" adds six, giving the 16 bytes of the new text.
    delta.patch("share/words.txt", "alpha beta", "alpha beta gamma",
                vesk_update_testing::patch_preamble() + vesk_update_testing::patch_record(std::string(10, '\0'), " gamma", 0));
    delta.data("version", "1.3.0");
    delta.data("vesk-update.json", config_json("1.3.0"));
    // Must describe the same tree as the delta, since a client may stage the release from either.
    vesk_update_testing::PackageWriter full;
    full.data("bin/murmel", probe, true);
    full.data("share/words.txt", "alpha beta gamma");
    full.data("version", "1.3.0");
    full.data("vesk-update.json", config_json("1.3.0"));
    vesk_update::Feed feed{"ai.murmel.app", "1.3.0", "Faster words", {}};
    // The delta is keyed by the release it starts from, 1.2.0; the full package needs no such
    // base.
    feed.platforms["linux-x86_64"] =
        vesk_update::PlatformRelease{artifact("full.pkg", full.build()), {{"1.2.0", artifact("delta.pkg", delta.build())}}};
    // The signature covers the exact bytes served, so the feed is serialised once and that one
    // text is both signed and published.
    const std::string text = vesk_json::write_compact(feed);
    serve("feed.json", text);
    serve("feed.json.sig", vesk_update_testing::signature_text(pair, text));
  }

  // A start of the installed program: its client over the bundle, with the worker left to the
  // test, and hooks whose process end is recorded.
  struct Start {
    std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
    std::shared_ptr<vesk_update::UpdateShared> client;
    std::unique_ptr<vesk_update::UpdateHooks> hooks;
    std::vector<std::string> log;
  };
  // Every call is a new launch over whatever the bundle and the updates folder hold by then. It
  // ends with on_launch, the step that counts an attempt for a release on trial or rolls it back,
  // so merely calling start() can change the files on disk.
  Start start() {
    Start s;
    const LogLine log = [&s](std::string_view line) { s.log.emplace_back(line); };
    vesk_update::UpdateClientStart options;
    options.clock = s.clock;
    // The worker is the test's, on a stepped wait.
    options.start_thread = [](std::function<void()>) -> std::expected<void, std::string> { return {}; };
    s.client = setup_updates(log, std::move(options), vesk_update::UpdateConfig::from_executable(exe, home, data_home));
    // Without a client there are no hooks either; the tests assert the client before they use
    // them.
    if (!s.client) return s;
    auto ports = vesk_update::system_install_ports();
    // The other ports stay the real ones. This one is replaced because a rollback ends the
    // process, which here would be the test itself.
    ports.end_process = [this] { ++process_ends; };
    s.hooks = std::make_unique<vesk_update::UpdateHooks>(s.client, ports);
    auto slot = std::make_shared<vesk_update::ListenerSlot>();
    slot->listener = std::make_shared<std::function<void()>>([this] { ++update_flag_raised; });
    s.hooks->on_launch(std::make_shared<std::atomic<bool>>(false), slot);
    return s;
  }
  // Leaves out the feed and its signature, so a test can list just the packages fetched, in order.
  std::vector<std::string> artifact_requests() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      if (r.target.ends_with(".pkg")) out.push_back(r.target);
    }
    return out;
  }
  fs::path updates_dir() const { return fs::path(data_home) / "ai.murmel.app/updates"; }
  std::optional<vesk_update::PendingInstall> pending() const { return vesk_update::read_pending_install(updates_dir()); }
  // Takes the state's lock because the worker's thread may be adding events, and returns a copy
  // that can be checked without it. Events other than phase changes are passed over.
  std::vector<UpdatePhase> phases(const Start& s) const {
    std::vector<UpdatePhase> out;
    std::lock_guard lock(s.client->state_mutex);
    for (const auto& e : s.client->state.events) {
      if (const auto* p = std::get_if<vesk_update::PhaseChanged>(&e)) out.push_back(p->phase);
    }
    return out;
  }

  // Steps 1 to 3: the first check stages 1.3.0, the idle user lets it install, and the exit
  // installs it and starts it.
  void stage_and_install() {
    // The method returns void because the ASSERT macros leave it with a plain return. After it,
    // 1.3.0 is installed and on trial, and the probe's first line has been read.
    Start first = start();
    ASSERT_TRUE(first.client);
    {
      vesk_update_testing::SteppedWorker worker(first.client, first.clock, make_update_fetcher());
      worker.wait.release(2);
      // Two waits were let through, so once the worker reaches its third, the work that followed
      // the second is over and its results can be read.
      worker.wait.wait_for_waits(3);
      const auto phases_seen = phases(first);
      // Guards the two indexed reads and back() below. The count is a minimum, as further phase
      // changes may lie between the second and the last.
      ASSERT_GE(phases_seen.size(), 3u);
      EXPECT_EQ(phases_seen[0], UpdatePhase::Available);
      EXPECT_EQ(phases_seen[1], UpdatePhase::Downloading);
      EXPECT_EQ(phases_seen.back(), UpdatePhase::Ready);
      const fs::path staged = updates_dir() / "staged/1.3.0";
      EXPECT_EQ(read_file(staged / "share/words.txt"), "alpha beta gamma");
      // The mask keeps the nine read, write and execute bits. The delta carried no bytes for this
      // file, so its mode comes from the package's executable mark.
      EXPECT_EQ(fs::status(staged / "bin/murmel").permissions() & fs::perms::all, fs::perms(0755));
      // Read back from disk rather than from the client, because a later start has only the files.
      // No install policy was saved before, so Idle is the default.
      const auto saved = vesk_update::load_update_state(updates_dir());
      ASSERT_TRUE(saved.staged);
      EXPECT_EQ(saved.install, vesk_update::InstallPolicy::Idle);

      // 600 s without input, windows or holds: the application is asked once.
      worker.wait.release(45);
      worker.wait.wait_for_waits(3 + 45);
      EXPECT_EQ(update_flag_raised.load(), 1);
      first.hooks->on_exit();  // stops the worker; the destructor joins it
    }
    EXPECT_EQ(probe_lines.next(), "1.3.0");
    EXPECT_EQ(read_file(bundle / "version"), "1.3.0");
    EXPECT_EQ(read_file(fs::path(bundle.string() + ".vesk-previous") / "version"), "1.2.0");
    ASSERT_TRUE(pending());
    // The probe started by the exit is no update client and counts no attempt; only on_launch in a
    // later start() does.
    EXPECT_EQ(pending()->attempts, 0u);
  }
};

TEST(UpdateEndToEnd, StagesInstallsRelaunchesAndConfirms) {
  EndToEnd e;
  e.stage_and_install();
  // One request shows that the delta was enough and the full package was never fetched.
  EXPECT_EQ(e.artifact_requests(), std::vector<std::string>{"/u/delta.pkg"});
  EndToEnd::Start trial = e.start();
  ASSERT_TRUE(trial.client);
  EXPECT_EQ(trial.log, std::vector<std::string>{"updates: version 1.3.0 checks " + e.server.url("/u")});
  // The first frame confirms the release: the trial record and the kept 1.2.0 both go, and nothing
  // is left to roll back to.
  trial.hooks->first_frame();
  EXPECT_FALSE(e.pending());
  EXPECT_FALSE(fs::exists(e.bundle.string() + ".vesk-previous"));
}

TEST(UpdateEndToEnd, AReleaseThatNeverShowsAFrameIsRolledBackOnItsThirdStart) {
  EndToEnd e;
  e.stage_and_install();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The returned start is dropped without a first_frame(), so the release stays on trial and its
    // attempts go from 0 to 1, then to 2.
    e.start();
    EXPECT_EQ(e.pending()->attempts, static_cast<std::uint32_t>(attempt));
  }
  // Two attempts are already on record, so on_launch restores 1.2.0 and starts it instead of
  // counting a third.
  EndToEnd::Start third = e.start();
  EXPECT_EQ(e.process_ends, 1);
  // The "1.3.0" line was taken in stage_and_install(), so the next one comes from the restored
  // program.
  EXPECT_EQ(e.probe_lines.next(), "1.2.0");
  EXPECT_EQ(read_file(e.bundle / "version"), "1.2.0");
  const auto saved = vesk_update::load_update_state(e.updates_dir());
  // Without this entry the restored 1.2.0 would be offered the same release again, as the feed
  // still lists it.
  EXPECT_EQ(saved.skipped, std::vector<std::string>{"1.3.0"});
  // The old release checks again and finds nothing it has not skipped.
  EndToEnd::Start old = e.start();
  ASSERT_TRUE(old.client);
  // Runs the check on the test's own thread, so its events are complete when the call returns.
  vesk_update::run_update_check(vesk_update::UpdateWorker{old.client, make_update_fetcher()});
  EXPECT_EQ(e.phases(old).back(), UpdatePhase::UpToDate);
}

TEST(UpdateEndToEnd, AChangedInstalledFileFallsBackToTheFullPackage) {
  EndToEnd e;
  // Written after the constructor laid down "alpha beta", so the delta's patch no longer fits the
  // installed file.
  write_file(e.bundle / "share/words.txt", "edited by hand");
  EndToEnd::Start first = e.start();
  ASSERT_TRUE(first.client);
  vesk_update::UpdateWorker worker{first.client, make_update_fetcher()};
  vesk_update::check_and_apply_update(worker);  // nothing queued yet: only the decision
  {
    std::lock_guard lock(first.client->state_mutex);
    // Stands in for the user's request to check. It is queued under the state's lock, and the next
    // call below picks it up.
    first.client->state.commands.push_back(vesk_update::check_command);
  }
  vesk_update::check_and_apply_update(worker);
  // The delta is tried first and the full package only after it, within the same call.
  EXPECT_EQ(e.artifact_requests(), (std::vector<std::string>{"/u/delta.pkg", "/u/full.pkg"}));
  EXPECT_EQ(read_file(e.updates_dir() / "staged/1.3.0/share/words.txt"), "alpha beta gamma");
  EXPECT_TRUE(vesk_update::load_update_state(e.updates_dir()).staged);
}

}  // namespace
}  // namespace murmel_main
