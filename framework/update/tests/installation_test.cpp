/*
 * Drives the installation of a staged release through real folders in a scratch directory: the
 * swap into the bundle, the counted trial starts, the confirmation or rollback, and the repair
 * after an interruption. Installed supplies an installed 1.2.0 with a staged 1.3.0, and its
 * recorder stands in for the system calls, except in two places that use the real ports. Control
 * passes from install to resume_pending_install on the next start, then to
 * confirm_pending_install. The steps share state through UpdateShared in memory and through the
 * state file and pending.json on disk, so tests check both. settle_interrupted_install comes
 * before the other steps of a start.
 */
#include "framework/update/installation.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>

#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/installed_app.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_hooks.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::read_file;
using vesk_testing::write_file;
using install_testing::Installed;
using install_testing::Launch;
using install_testing::write_release;

TEST(InstallPendingUpdate, MovesTheStagedReleaseIntoPlaceAndKeepsTheOldOne) {
  Installed app(InstallPolicy::Idle, /*relaunch=*/true);
  // The folder for the kept release is already occupied. A rename cannot replace a folder that has
  // files in it, so the old content has to go before 1.2.0 can take its place.
  write_file(app.previous / "leftover", "from an earlier install");
  ASSERT_TRUE(app.install());
  EXPECT_EQ(app.installed_version(), "1.3.0");
  EXPECT_EQ(read_file(app.previous / "bin/murmel"), "1.2.0");
  EXPECT_FALSE(fs::exists(app.previous / "leftover"));
  EXPECT_FALSE(fs::exists(app.staged));
  // The record names the new version, the version it replaced, both folders and a count of 0,
  // since no start of 1.3.0 has been counted yet.
  EXPECT_EQ(app.pending(), (PendingInstall{"1.3.0", "1.2.0", app.bundle.string(), app.previous.string(), 0}));
  // The program path lies in the bundle, not in the staging folder, so the relaunch starts the
  // release from its final place.
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{(app.bundle / "bin/murmel").string(), {}}}));
  // pending.json is on the disk before B is first renamed.
  EXPECT_EQ(app.recorder.steps, (std::vector<std::string>{"incoming", "pending", "kept", "placed", "saved"}));
  EXPECT_FALSE(fs::exists(incoming_bundle_path(app.bundle)));
  // Read back from disk rather than from memory: the next start sees just what was saved. The
  // staged release and the policy are cleared, while the skipped versions survive.
  const Saved saved = app.saved_file();
  EXPECT_FALSE(saved.staged);
  EXPECT_FALSE(saved.install);
  EXPECT_EQ(saved.skipped, std::vector<std::string>{"1.1.0"});
}

// With staging_volume set, a rename from the staging folder to a place outside it fails with
// EXDEV, as between two file systems, and the installation has to fall back to copying.
TEST(InstallPendingUpdate, AcrossVolumesTheTreeIsCopiedWithItsPermissions) {
  Installed app;
  // The link's target is an absolute path inside the staging folder, which is deleted after the
  // install. A link copied as a link would then point at nothing, so the copy must hold the
  // target's content.
  fs::create_symlink(app.staged / "share/notes.txt", app.staged / "share/linked.txt");
  app.recorder.staging_volume = app.updates / "staged";
  // The message after the assertion is evaluated only on failure, so a passing run installs once.
  ASSERT_TRUE(app.install()) << app.shown(app.install());
  EXPECT_EQ(app.installed_version(), "1.3.0");
  // The three files are bin/murmel, share/notes.txt and share/linked.txt. The five named steps are
  // incoming, pending, kept, placed and saved, which makes 8.
  EXPECT_EQ(app.recorder.steps.size(), 3u + 5u);  // each copied file, then the named steps
  EXPECT_EQ(fs::status(app.bundle / "bin/murmel").permissions() & fs::perms::all, fs::perms(0755));
  // symlink_status does not follow links, so a copied link would show up here as a link; status
  // would report a regular file in both cases.
  EXPECT_EQ(fs::symlink_status(app.bundle / "share/linked.txt").type(), fs::file_type::regular);
  EXPECT_EQ(read_file(app.bundle / "share/linked.txt"), "notes of 1.3.0");
  EXPECT_FALSE(fs::exists(app.staged));
  EXPECT_TRUE(app.recorder.launches.empty());  // Quit installs without starting anything
}

// Whatever stops an installation, 1.2.0 must stay runnable in the bundle and the staged release
// must stay recorded for another try. The table checks that for different causes, and the blocks
// after it check the exact messages.
TEST(InstallPendingUpdate, FailuresLeaveTheOldReleaseInPlace) {
  struct Case {
    const char* name;
    std::function<void(Installed&)> arrange;
    // An empty prefix matches any text, so those rows check only that the installation fails;
    // their wording is checked after the loop.
    std::string expected_prefix;  // of the shown error
  };
  // Each row gets a fresh installation. In the second row a directory takes the name pending.json,
  // so no file can be written there, and the failure comes before the bundle is touched.
  const Case cases[] = {
      {"a link to a folder across volumes",
       [](Installed& app) {
         fs::create_directory_symlink(app.staged / "share", app.staged / "linked-folder");
         // Without the simulated second volume the tree could be moved by a single rename. The
         // copy is what has to deal with each entry, and it refuses a link to a folder.
         app.recorder.staging_volume = app.updates / "staged";
       },
       "install: "},
      {"pending.json cannot be written",
       [](Installed& app) { fs::create_directories(app.updates / "pending.json"); }, "install: "},
      {"the staged folder is gone", [](Installed& app) { fs::remove_all(app.staged); }, ""},
      {"a staged path outside the staging folder",
       [](Installed& app) {
         // A complete release is written at the foreign path, so the refusal must come from where
         // the path lies and not from a missing folder.
         write_release(app.dir.path() / "elsewhere", "9.9.9");
         app.shared->state.saved.staged->path = (app.dir.path() / "elsewhere").string();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    c.arrange(app);
    const auto result = app.install();
    ASSERT_FALSE(result);
    EXPECT_TRUE(app.shown(result).starts_with(c.expected_prefix)) << app.shown(result);
    EXPECT_EQ(app.installed_version(), "1.2.0");
    // Matters for the first row: nothing of the half-copied tree may end up in the bundle.
    EXPECT_FALSE(fs::exists(app.bundle / "linked-folder"));
    EXPECT_TRUE(app.shared->state.saved.staged);
  }
  Installed gone;
  fs::remove_all(gone.staged);
  EXPECT_EQ(gone.shown(gone.install()), "install: the staged release at " + gone.staged.string() + " is missing");
  // A version is a path component of the staging folder: one that climbs out of it is no version.
  Installed climbing;
  // The path set next equals the staging folder joined with this version, so the two agree with
  // each other and only a check of the version itself can catch the climb. For updates in
  // data/updates, staged/../../x resolves to data/x.
  climbing.shared->state.saved.staged->version = "../../x";
  climbing.shared->state.saved.staged->path = (climbing.updates / "staged/../../x").string();
  // A real release waits at the target, so an installation that followed the path would succeed
  // and turn the bundle into 9.9.9.
  write_release(climbing.updates / "staged/../../x", "9.9.9");
  EXPECT_EQ(climbing.shown(climbing.install()), "install: the staged version \"../../x\" is not a version");
  EXPECT_EQ(climbing.installed_version(), "1.2.0");
  Installed outside;
  // The version is still a valid 1.3.0 here; the path alone causes the refusal.
  outside.shared->state.saved.staged->path = "/home";
  EXPECT_EQ(outside.shown(outside.install()),
            "install: the staged release at /home is not in this app's staging folder");
  Installed linked;
  fs::create_directory_symlink(linked.staged / "share", linked.staged / "linked-folder");
  linked.recorder.staging_volume = linked.updates / "staged";
  // The message names the link inside the staged tree, so a reader can find the entry that stopped
  // the copy. The system's reason after it is not compared.
  EXPECT_TRUE(linked.shown(linked.install()).starts_with("install: " + (linked.staged / "linked-folder").string() + ": "));
}

// There is room for one kept release. Installing 1.4.0 over an unconfirmed 1.3.0 would replace
// 1.2.0, the last release known to start, with one that has not proved itself.
TEST(InstallPendingUpdate, TheKeptReleaseStaysUntilTheTrialIsConfirmed) {
  Installed app;
  ASSERT_TRUE(app.install());
  write_release(app.updates / "staged/1.4.0", "1.4.0");
  app.shared->state.saved.staged = Staged{"1.4.0", {}, ArtifactKind::bundle, (app.updates / "staged/1.4.0").string()};
  // The first installation cleared the policy. Without setting it again, install would do nothing
  // and report success, and the refusal would not be reached.
  app.shared->state.saved.install = InstallPolicy::Quit;
  EXPECT_EQ(app.shown(app.install()), "install: the installed release 1.3.0 is not confirmed yet; " +
                                          app.previous.string() + " is kept until it is");
  EXPECT_EQ(app.installed_version(), "1.3.0");
  EXPECT_EQ(Installed::version_at(app.previous), "1.2.0");
  EXPECT_TRUE(app.shared->state.saved.staged);
  // The trial start of 1.3.0 shows its first frame: 1.2.0 goes, and 1.4.0 installs over 1.3.0.
  resume_pending_install(*app.shared, app.recorder.ports());
  // Confirmation takes effect because the resume before it put this start on trial. It removes the
  // kept release and the record, which unblocks the next installation.
  confirm_pending_install(*app.shared);
  // The staged 1.4.0 was left recorded by the refusal, so the same request now goes through
  // without being arranged again.
  ASSERT_TRUE(app.install()) << app.shown(app.install());
  EXPECT_EQ(app.installed_version(), "1.4.0");
  EXPECT_EQ(Installed::version_at(app.previous), "1.3.0");
}

TEST(InstallPendingUpdate, NothingHappensWithoutAPolicyAndARelaunchFailureKeepsTheStagedRelease) {
  Installed unset(std::nullopt);
  // A missing policy is not an error: install reports success and leaves the bundle and the staged
  // folder alone.
  ASSERT_TRUE(unset.install());
  EXPECT_EQ(unset.installed_version(), "1.2.0");
  EXPECT_TRUE(fs::exists(unset.staged));

  Installed app(InstallPolicy::Now, /*relaunch=*/true);
  // The recorder still notes the launch but returns this text, which reaches the caller behind the
  // prefixes "install: " and "relaunch: ".
  app.recorder.launch_failure = "No such file or directory";
  EXPECT_EQ(app.shown(app.install()), "install: relaunch: No such file or directory");
  EXPECT_TRUE(app.shared->state.saved.staged);
}

TEST(InstallPendingUpdate, AnInstallerIsHandedToTheCommandInterpreter) {
  Installed app(InstallPolicy::Now, /*relaunch=*/true);
  // An msi is a single file in the staging folder, not a tree to be renamed into the bundle, so
  // the work goes to msiexec.
  const fs::path msi = app.updates / "staged/ai.murmel.app-1.3.0.msi";
  write_file(msi, "installer");
  app.shared->state.saved.staged = Staged{"1.3.0", {}, ArtifactKind::msi, msi.string()};
  ASSERT_TRUE(app.install());
  // The single & runs msiexec whatever timeout returned, while && starts the application only if
  // msiexec succeeded. start takes its first quoted argument as a window title, so a title has to
  // stand before the quoted program path. The paths are quoted because they may contain spaces.
  const std::string line = "timeout /t 2 /nobreak >NUL & msiexec /i \"" + msi.string() + "\" /qn /norestart && start \"\" \"" +
                           (app.bundle / "bin/murmel").string() + "\"";
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{"cmd", {"/C", line}}}));

  // The real launcher on this system: there is no command interpreter to hand it to.
  Installed real(InstallPolicy::Quit);
  const fs::path real_msi = real.updates / "staged/ai.murmel.app-1.3.0.msi";
  write_file(real_msi, "installer");
  real.shared->state.saved.staged = Staged{"1.3.0", {}, ArtifactKind::msi, real_msi.string()};
  // The system's ports replace the recorder here. The expected text is that of a program not
  // found, so this half of the test needs a system without cmd.
  const auto result = install_pending_update(*real.shared, system_install_ports());
  EXPECT_EQ(real.shown(result), "install: msiexec: No such file or directory");
}

// The count in pending.json says how many starts of the new release went unconfirmed. Counts 0 and
// 1 become 1 and 2 and the start goes on as a trial; a count of 2 found at the start means both
// trials failed, and the old release returns.
TEST(ResumePendingInstall, CountsTrialsAndRollsBackAfterTheSecond) {
  for (const std::uint32_t attempts : {0u, 1u}) {
    Installed app;
    ASSERT_TRUE(app.install());
    auto pending = *app.pending();
    pending.attempts = attempts;
    // Writing the record back with a chosen count stands for that many earlier starts, without
    // running them.
    ASSERT_TRUE(write_pending_install(app.updates, pending));
    resume_pending_install(*app.shared, app.recorder.ports());
    EXPECT_EQ(app.pending()->attempts, attempts + 1);
    EXPECT_TRUE(app.shared->state.on_trial);
  }

  Installed app;
  ASSERT_TRUE(app.install());
  auto pending = *app.pending();
  pending.attempts = 2;
  ASSERT_TRUE(write_pending_install(app.updates, pending));
  resume_pending_install(*app.shared, app.recorder.ports());
  EXPECT_EQ(app.installed_version(), "1.2.0");
  // The rejected release is moved to this name to free the bundle's place, and must be deleted
  // once the old one is back.
  EXPECT_FALSE(fs::exists(failed_bundle_path(app.bundle)));
  EXPECT_FALSE(fs::exists(app.previous));
  EXPECT_FALSE(app.pending());
  // The version that was rolled back joins the skipped ones, after the entry that was there
  // before.
  EXPECT_EQ(app.saved_file().skipped, (std::vector<std::string>{"1.1.0", "1.3.0"}));
  // The installation ran without a relaunch, so this one launch belongs to the rollback. It uses
  // the same path as the new release did, where 1.2.0 now lies again.
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{(app.bundle / "bin/murmel").string(), {}}}));
  // The running process belongs to the release just removed, so it has to end once the restored
  // one has been started.
  EXPECT_EQ(app.recorder.ends, 1);
}

TEST(ResumePendingInstall, RecordsThatCannotBeActedOn) {
  struct Case {
    const char* name;
    std::function<void(Installed&, PendingInstall&)> arrange;
    // Paths in the text are placeholders, because the scratch folder is not known until the row
    // runs.
    std::string error;  // the status log's last error; empty: none
  };
  const Case cases[] = {
      {"the kept release is gone", [](Installed& app, PendingInstall&) { fs::remove_all(app.previous); },
       "install: cannot roll back: {previous} is gone"},
      {"a record naming another folder",
       [](Installed& app, PendingInstall& p) { p.bundle = (app.dir.path() / "home").string(); },
       "install: pending.json names {home}, not this app's bundle {bundle}; it was ignored"},
      {"a relaunch that fails", [](Installed& app, PendingInstall&) { app.recorder.launch_failure = "no"; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    ASSERT_TRUE(app.install());
    auto pending = *app.pending();
    // Set before arrange so that each row starts from a due rollback; the record is written after
    // arrange because a row may change it.
    pending.attempts = 2;
    c.arrange(app, pending);
    ASSERT_TRUE(write_pending_install(app.updates, pending));
    resume_pending_install(*app.shared, app.recorder.ports());
    std::string expected = c.error;
    for (const auto& [key, value] : {std::pair{std::string("{previous}"), app.previous.string()},
                                     std::pair{std::string("{home}"), (app.dir.path() / "home").string()},
                                     std::pair{std::string("{bundle}"), app.bundle.string()}}) {
      // Replaces the first occurrence only, which is enough because no text here uses a
      // placeholder twice.
      if (const auto at = expected.find(key); at != std::string::npos) expected.replace(at, key.size(), value);
    }
    std::string last_error;
    for (const auto& event : app.shared->state.events) {
      // Events come in several types. The loop keeps the last error text, and an empty result
      // means that no error was logged.
      if (const auto* text = std::get_if<ErrorText>(&event)) last_error = text->text;
    }
    EXPECT_EQ(last_error, expected);
    // The process must go on in each row: either nothing was rolled back, or the restored release
    // could not be started and ending would leave the user with nothing running.
    EXPECT_EQ(app.recorder.ends, 0);
    if (!c.error.empty()) {
      EXPECT_TRUE(app.pending());  // nothing moved, the record stays
      EXPECT_EQ(app.installed_version(), "1.3.0");
    } else {
      EXPECT_EQ(app.installed_version(), "1.2.0");  // rolled back; the launch goes on
    }
  }
  Installed invalid;
  // A record that cannot be parsed counts as no record: no trial starts and no error is logged.
  write_file(invalid.updates / "pending.json", "{not json");
  resume_pending_install(*invalid.shared, invalid.recorder.ports());
  EXPECT_TRUE(invalid.shared->state.events.empty());
  EXPECT_FALSE(invalid.shared->state.on_trial);
}

// The same confirm call is made before and after the resume. Until resume has marked the start as
// a trial, the kept release is the way back and must survive the call.
TEST(ConfirmPendingInstall, OnlyATrialStartDeletesTheKeptRelease) {
  Installed app;
  ASSERT_TRUE(app.install());
  confirm_pending_install(*app.shared);  // not on trial: nothing is touched
  EXPECT_TRUE(fs::exists(app.previous));
  EXPECT_TRUE(app.pending());
  resume_pending_install(*app.shared, app.recorder.ports());
  confirm_pending_install(*app.shared);
  EXPECT_FALSE(fs::exists(app.previous));
  EXPECT_FALSE(app.pending());
  EXPECT_FALSE(app.shared->state.on_trial);
}

// One case per row of the rule beside settle_interrupted_install, each arranged as the
// installation leaves the folders when it is cut off there.
TEST(SettleInterruptedInstall, EachRowOfTheRule) {
  struct Case {
    const char* name;
    // incoming is the folder beside B that a release passes through on its way from staging; the
    // loop works it out from the bundle path.
    std::function<void(Installed&, const fs::path& incoming)> arrange;
    std::string bundle;    // the release in B afterwards; empty: none
    std::string previous;  // the release kept beside it
    bool staged;           // the staged release is whole in its folder, to be installed again
    std::optional<std::uint32_t> attempts;  // pending.json's count; none: no pending.json
  };
  // Builds the record an installation of 1.3.0 over 1.2.0 writes, with the wanted number of
  // counted starts.
  const auto pending_of = [](Installed& app, std::uint32_t attempts) {
    return PendingInstall{"1.3.0", "1.2.0", app.bundle.string(), app.previous.string(), attempts};
  };
  // With B missing, a release waiting in incoming is moved forward into B; without one, the kept
  // release goes back. With B present, incoming is undone: a moved release returns to staging, and
  // a copy is deleted because its original is still there. A record that no longer describes a
  // swap is removed with it.
  const Case cases[] = {
      {"between the two renames",
       [&](Installed& app, const fs::path& incoming) {
         // The release was moved as a whole, so incoming is complete and the second rename can
         // simply be finished.
         fs::rename(app.staged, incoming);
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 0)));
         fs::rename(app.bundle, app.previous);
       },
       "1.3.0", "1.2.0", false, 0u},
      {"B renamed away and nothing in its place",
       [](Installed& app, const fs::path&) { fs::rename(app.bundle, app.previous); }, "1.2.0", "", true,
       std::nullopt},
      {"B renamed away, a record written and nothing in its place",
       [&](Installed& app, const fs::path&) {
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 0)));
         fs::rename(app.bundle, app.previous);
       },
       "1.2.0", "", true, std::nullopt},
      {"while the release was copied beside B",
       [](Installed& app, const fs::path& incoming) {
         // Only share is copied, so incoming has no executable. Such a part must not be taken for
         // a release; the staged original is untouched.
         ASSERT_TRUE(copy_bundle_tree(app.staged / "share", incoming / "share"));
       },
       "1.2.0", "", true, std::nullopt},
      {"after the release was moved beside B, before pending.json",
       [](Installed& app, const fs::path& incoming) { fs::rename(app.staged, incoming); }, "1.2.0", "", true,
       std::nullopt},
      {"after pending.json, before B's rename",
       [&](Installed& app, const fs::path& incoming) {
         fs::rename(app.staged, incoming);
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 0)));
       },
       "1.2.0", "", true, std::nullopt},
      {"a copy beside B while an earlier record has lost its kept release",
       [&](Installed& app, const fs::path& incoming) {
         // The count of 1 marks a record from an earlier installation, and no kept release is
         // created for it. Settling leaves this record and its count as they are.
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 1)));
         ASSERT_TRUE(copy_bundle_tree(app.staged, incoming));
       },
       "1.2.0", "", true, 1u},
      {"after both renames",
       [&](Installed& app, const fs::path&) {
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 0)));
         fs::rename(app.bundle, app.previous);
         // The swap is complete here and only the saving of the state is missing, so the folders
         // and the record must stay as they are.
         fs::rename(app.staged, app.bundle);
       },
       "1.3.0", "1.2.0", false, 0u},
      {"a rollback after B's rename, left to the rollback",
       [&](Installed& app, const fs::path&) {
         // The count of 2 tells this row from the one where B is also missing but the count is 0.
         // There the old release is put back at once; here that is left to the rollback in
         // resume_pending_install.
         ASSERT_TRUE(write_pending_install(app.updates, pending_of(app, 2)));
         fs::rename(app.bundle, app.previous);
         fs::rename(app.staged, failed_bundle_path(app.bundle));
       },
       "", "1.2.0", false, 2u},
      {"nothing cut off", [](Installed&, const fs::path&) {}, "1.2.0", "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    const fs::path incoming = incoming_bundle_path(app.bundle);
    c.arrange(app, incoming);
    settle_interrupted_install(*app.shared, app.recorder.ports());
    // version_at returns an empty string for a folder without an executable, so a missing B can be
    // compared like any version.
    EXPECT_EQ(Installed::version_at(app.bundle), c.bundle);
    EXPECT_EQ(Installed::version_at(app.previous), c.previous);
    EXPECT_FALSE(fs::exists(incoming));
    EXPECT_EQ(Installed::version_at(app.staged), c.staged ? "1.3.0" : "");
    if (c.staged) {
      // The executable alone would not reveal a tree that came back incomplete, so a second file
      // is read too.
      EXPECT_EQ(read_file(app.staged / "share/notes.txt"), "notes of 1.3.0");
    }
    const auto pending = app.pending();
    EXPECT_EQ(pending ? std::optional(pending->attempts) : std::nullopt, c.attempts);
    EXPECT_EQ(app.recorder.launches.size(), 0u);
    // Whatever the row, the next step of the start has whole releases to work with: a staged
    // release is installed, a trial is counted, a due rollback runs.
    if (c.staged) {
      // The row that keeps a count of 1 gets through as well: an unconfirmed record blocks an
      // installation while its kept release exists, and here that release is gone.
      ASSERT_TRUE(app.install()) << app.shown(app.install());
      EXPECT_EQ(app.installed_version(), "1.3.0");
      EXPECT_EQ(Installed::version_at(app.previous), "1.2.0");
    } else {
      resume_pending_install(*app.shared, app.recorder.ports());
      // A count of 0 makes this start the first trial and 1.3.0 stays; a count of 2 runs the
      // rollback, which fills the empty B with 1.2.0.
      EXPECT_EQ(app.installed_version(), c.attempts == 2u ? "1.2.0" : "1.3.0");
    }
  }
}

// An equal version and an older one are both dropped. Keeping them would install the running
// release over itself, or step back to an older one, at the next start or exit.
TEST(SettleInterruptedInstall, AStagedReleaseNoNewerThanTheRunningOneIsDroppedOnce) {
  for (const char* version : {"1.2.0", "1.1.0"}) {
    SCOPED_TRACE(version);
    // The new release is in place, but the installation was cut off before state.json was saved.
    Installed app;
    const fs::path staged = app.updates / "staged" / version;
    write_release(staged, version);
    app.shared->state.saved.staged = Staged{version, {}, ArtifactKind::bundle, staged.string()};
    // Saved to disk as well, so that the later checks show the entry being removed from the file
    // and not just from memory.
    save_update_state(app.shared->config, app.shared->state.saved);
    UpdateHooks(app.shared, app.recorder.ports())
        .on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    EXPECT_EQ(app.installed_version(), "1.2.0");
    // The policy was Quit, under which a launch installs what is staged. No launch and no end show
    // that the drop came before that step.
    EXPECT_TRUE(app.recorder.launches.empty());
    EXPECT_EQ(app.recorder.ends, 0);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(app.saved_file().staged);
    EXPECT_FALSE(app.saved_file().install);
    EXPECT_EQ(app.log, (std::vector<std::string>{fmt::format(
                           "updates: the staged release {} is not newer than the running 1.2.0; it was dropped", version)}));
    // The next start finds nothing to drop and says nothing; an exit has nothing to install.
    auto next = vesk_update_testing::make_shared_state(app.shared->config, load_update_state(app.updates));
    std::vector<std::string> next_log;
    // The second start gets its own log, separate from app.log, which already holds the message
    // about the drop.
    next->log = [&](std::string_view line) { next_log.emplace_back(line); };
    UpdateHooks hooks(next, app.recorder.ports());
    hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    ::testing::internal::CaptureStderr();
    // A failed installation at exit is printed on stderr, so empty output shows that the exit did
    // not try to install the deleted folder.
    hooks.on_exit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(next_log.empty());
  }
  // A newer staged release stays.
  Installed newer(std::nullopt);
  settle_interrupted_install(*newer.shared, newer.recorder.ports());
  // 1.3.0 is newer than the running 1.2.0, so settling keeps both the entry and its folder, even
  // with no policy set.
  EXPECT_TRUE(newer.shared->state.saved.staged);
  EXPECT_TRUE(fs::exists(newer.staged));
  EXPECT_TRUE(newer.log.empty());
}

TEST(UpdateHooksLaunchAndExit, StagedReleasesAreInstalledAtLaunchOrAtExit) {
  {
    // Quit: the next launch installs, starts the new release and ends this process.
    Installed app(InstallPolicy::Quit);
    UpdateHooks hooks(app.shared, app.recorder.ports());
    hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    EXPECT_EQ(app.installed_version(), "1.3.0");
    EXPECT_EQ(app.recorder.launches.size(), 1u);
    // The recording port counts the call and returns, where the system's port ends the process, so
    // the state can still be examined afterwards.
    EXPECT_EQ(app.recorder.ends, 1);
    EXPECT_TRUE(app.shared->notifier());
  }
  {
    // No policy: neither launch nor exit installs.
    Installed app(std::nullopt);
    UpdateHooks hooks(app.shared, app.recorder.ports());
    hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    hooks.on_exit();
    EXPECT_EQ(app.installed_version(), "1.2.0");
    // The stop flag is set after an exit even when there was nothing to install.
    EXPECT_TRUE(app.shared->state.stop);
  }
  {
    // An exit under Quit installs without starting anything; one the worker asked for relaunches.
    for (const bool asked : {false, true}) {
      Installed app(InstallPolicy::Quit, asked);
      // No launch comes first here, so the installation is the work of the exit alone.
      UpdateHooks(app.shared, app.recorder.ports()).on_exit();
      EXPECT_EQ(app.installed_version(), "1.3.0");
      EXPECT_EQ(app.recorder.launches.size(), asked ? 1u : 0u);
    }
  }
  {
    Installed app(InstallPolicy::Quit);
    fs::remove_all(app.staged);
    ::testing::internal::CaptureStderr();
    UpdateHooks(app.shared, app.recorder.ports()).on_exit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vesk: update not installed: install: the staged release at " + app.staged.string() + " is missing\n");
  }
}

// In the threadsafe style the child runs this test again from its beginning up to EXPECT_EXIT, so
// the setup must give parent and child the same output path.
TEST(UpdateProcessEnd, EndsAtOnceWithStatusZeroAndFlushedOutput) {
  // Other tests of this program leave detached worker threads behind, so the child is a fresh
  // run of this test; it finds the parent's output file in its environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Stays empty in the child, which takes the path from the environment; the folder belongs to the
  // parent.
  std::optional<vesk_testing::ScratchDir> dir;
  fs::path out;
  if (const char* inherited = std::getenv("MURMEL_PROCESS_END_OUT")) {
    out = inherited;
  } else {
    dir.emplace("murmel-end");
    out = dir->path() / "stdout";
    // Must be set before EXPECT_EXIT starts the child, which inherits the environment as it is at
    // that moment.
    setenv("MURMEL_PROCESS_END_OUT", out.c_str(), 1);
  }
  // Output redirected to a file is held in a buffer, and neither a newline nor a flush follows the
  // text. It reaches the file only if end_process flushes stdout before it ends the process with
  // status 0.
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        std::fputs("written without a newline", stdout);
        system_install_ports().end_process();
      },
      ::testing::ExitedWithCode(0), "");
  // Left set, the variable would make a repeated run in this process take itself for the child and
  // skip creating its folder.
  unsetenv("MURMEL_PROCESS_END_OUT");
  EXPECT_EQ(read_file(out), "written without a newline");
}

}  // namespace
}  // namespace vesk_update
