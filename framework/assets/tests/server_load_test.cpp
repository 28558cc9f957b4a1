/*
 * Follows a load request from path to slot, queued job and event, and to the error text a reader
 * sees when it fails. The tests build a server around the note importer of the test doubles, call
 * load or load_with, then look at the slot, the queue and the posted events. Jobs wait in the
 * inline queue until update is called, so most tests never call it and simply count what was
 * queued. Only the importer failure test calls update, because its errors arise inside the job.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"

namespace vesk_assets {
namespace {

using namespace server_testing;

std::shared_ptr<NoteProbe> new_probe() { return std::make_shared<NoteProbe>(); }

// The name of the importer a load chose.
std::string chosen_importer(const AssetServer& server, const AssetHandle& handle) {
  // The guard must live until the name is copied into the returned string, since request is a
  // reference into the locked state. The slot is found by index alone, so the caller has to hold
  // the handle for the answer to be about its own load.
  const auto guard = server.lock_state();
  const auto& request = guard->slots[handle.index()].request;
  return request ? std::string(request->importer->name) : "<none>";
}

// Candidates run from longest to shortest, in lower case, and only the part after the last slash
// counts: "dir.d/file" gives none. Empty candidates are dropped, so "trailing." gives none, while
// "a..b" gives ".b" and then "b".
TEST(LoadCandidates, EveryDotStartsAnExtension) {
  const struct {
    std::string_view path;
    std::vector<std::string> extensions;
  } cases[] = {
      {"Hero.Atlas.JSON", {"atlas.json", "json"}},
      {"a.b.c", {"b.c", "c"}},
      {"x.tar.gz", {"tar.gz", "gz"}},
      {"noext", {}},
      {"dir.d/file", {}},
      {"ui/a..b", {".b", "b"}},
      {"trailing.", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_extensions(c.path), c.extensions) << c.path;
}

TEST(Loads, TheSameRequestSharesOneSlotAndOneJob) {
  auto probe = new_probe();
  const AssetServer server = AssetServerBuilder().loader<NoteImporter>(note_entry(probe)).build();
  // This handle stays alive to the end of the test. If it were released, the next load would find
  // the slot freed and nothing would be shared.
  const AssetHandle first = server.load_with<NoteImporter, Note>({"!"}, "a.note");
  // The path is normalised before it becomes part of the key, so "./a.note" and "a.note" meet in
  // one slot.
  const AssetHandle again = server.load_with<NoteImporter, Note>({"!"}, "./a.note");
  EXPECT_EQ(first, again);
  EXPECT_EQ(queued_jobs(server), 1U);
  // Settings are part of the key too: the same path and importer with another suffix need a
  // separate import.
  const AssetHandle other = server.load_with<NoteImporter, Note>({"?"}, "a.note");
  EXPECT_NE(other.index(), first.index());
  EXPECT_EQ(queued_jobs(server), 2U);
  // By extension the importer's default settings are used: another key again.
  const AssetHandle by_extension = server.load<Note>("a.note");
  EXPECT_NE(by_extension.index(), first.index());
  EXPECT_EQ(queued_jobs(server), 3U);
}

TEST(Loads, AReleasedRequestLoadsAfreshAfterTheCleanUp) {
  auto probe = new_probe();
  const AssetServer server = AssetServerBuilder().loader<NoteImporter>(note_entry(probe)).build();
  std::optional<AssetHandle> first = server.load<Note>("a.note");
  // Index and generation are copied out first, because they can't be read from the handle once it
  // is reset.
  const std::uint32_t index = first->index();
  const std::uint32_t generation = first->generation();
  first.reset();
  // The load's own lock runs the clean-up pass first, so on one thread the slot is always new.
  const AssetHandle second = server.load<Note>("a.note");
  EXPECT_EQ(second.index(), index);
  EXPECT_EQ(second.generation(), generation + 1);
  // The first load's job is still in the queue although its slot has been freed, so the count is
  // two and not one.
  EXPECT_EQ(queued_jobs(server), 2U);
}

TEST(Loads, ExtensionsAreTriedInOrderWithTheLatestRegistrationFirst) {
  auto probe = new_probe();
  // The template argument is only the registration key here; note_entry puts a NoteImporter behind
  // each of the three. The key types must differ so that the registrations stand side by side.
  const AssetServer server = AssetServerBuilder()
                                 .loader<NoteImporter>(note_entry(probe, "test.json", {"json"}))
                                 .loader<OtherNoteImporter>(note_entry(probe, "test.json.later", {"JSON"}))
                                 .loader<MissingImporter>(note_entry(probe, "test.atlas", {"atlas.json"}))
                                 .build();
  // A longer extension wins before registration order is looked at: "Hero.Atlas.JSON" finds
  // "atlas.json" and never gets to "json". "plain.json" has two importers to choose from and takes
  // the later one, whose "JSON" also shows that case is ignored at registration.
  const struct {
    std::string_view path;
    std::string importer;
  } cases[] = {
      {"Hero.Atlas.JSON", "test.atlas"},
      {"plain.json", "test.json.later"},
  };
  // The temporary handle lives until chosen_importer returns, which keeps the slot in place while
  // it is read.
  for (const auto& c : cases) EXPECT_EQ(chosen_importer(server, server.load<Note>(c.path)), c.importer) << c.path;

  // An importer of another type is passed over for the next candidate.
  const AssetServer typed = AssetServerBuilder()
                                .loader<NoteImporter>(note_entry(probe, "test.json", {"json"}))
                                .loader<OtherNoteImporter>(
                                    note_entry(probe, "test.tones", {"atlas.json"}, vesk::type_identity<Tone>()))
                                .build();
  EXPECT_EQ(chosen_importer(typed, typed.load<Note>("hero.atlas.json")), "test.json");
  // Asked for a Tone, the same path stops at its first candidate, so the asset type takes part in
  // the choice.
  EXPECT_EQ(chosen_importer(typed, typed.load<Tone>("hero.atlas.json")), "test.tones");
}

TEST(Loads, FailuresBeforeAJobAreFailedSlots) {
  auto probe = new_probe();
  const AssetServer server = AssetServerBuilder().loader<NoteImporter>(note_entry(probe)).build();
  // The table holds every handle until the test ends. A handle dropped earlier would free its slot
  // and add a Removed event to the list checked below.
  const struct {
    const char* name;
    AssetHandle handle;
    std::string text;
  } cases[] = {
      {"no extension", server.load<Note>("noext"),
       "no importer produces vesk_assets::server_testing::Note from noext (extensions tried: []); register one "
       "with AssetServerBuilder::loader"},
      {"two extensions", server.load<Note>("x.tar.gz"),
       "no importer produces vesk_assets::server_testing::Note from x.tar.gz (extensions tried: [\"tar.gz\", "
       "\"gz\"]); register one with AssetServerBuilder::loader"},
      {"another type", server.load<Tone>("a.note"),
       "no importer produces vesk_assets::server_testing::Tone from a.note (extensions tried: [\"note\"]); "
       "register one with AssetServerBuilder::loader"},
      {"unregistered key", server.load_with<MissingImporter, Note>({}, "a.note"),
       "importer test.missing is not registered; register it with AssetServerBuilder::loader"},
      {"bad path", server.load<Note>("../a.note"),
       "asset path \"../a.note\" climbs above its source root with `..`"},
      {"bad path by key", server.load_with<NoteImporter, Note>({}, "/a.note"),
       "asset path \"/a.note\" is absolute; asset paths are relative to their source root"},
  };
  // No update is needed before reading the status: the slot has already failed when load returns
  // its handle.
  for (const auto& c : cases) EXPECT_EQ(status_text(server, c.handle), c.text) << c.name;
  EXPECT_EQ(queued_jobs(server), 0U);
  EXPECT_EQ(event_kinds(server), std::vector<AssetEventKind>(std::size(cases), AssetEventKind::LoadFailed));
}

// Neither a standard exception nor a string, so no message can be taken from it when it is thrown.
struct Boom {};

TEST(Loads, ImporterFailuresAndThrowsNameThePathAndTheImporter) {
  struct NoteError final : ImporterError {
    std::string message() const override { return "no notes here"; }
    std::string debug() const override { return "NoteError"; }
  };
  const SharedImporterError returned = std::make_shared<NoteError>();
  const struct {
    const char* name;
    // Null marks the row for the unreadable file: the probe keeps its default body and the load
    // asks for a path the source lacks.
    NoteImportBody body;
    std::string text;
  } cases[] = {
      {"thrown text", [](auto&&...) -> std::expected<SharedValue, SharedImporterError> {
         // The lambda has to spell out its return type. A body that only throws would deduce void,
         // which this std::function can't accept.
         throw std::runtime_error("boom");
       },
       "a.glb: vesk.gltf failed: importer panicked: boom"},
      {"thrown string", [](auto&&...) -> std::expected<SharedValue, SharedImporterError> {
         throw std::string("formatted 7");
       },
       "a.glb: vesk.gltf failed: importer panicked: formatted 7"},
      {"thrown number", [](auto&&...) -> std::expected<SharedValue, SharedImporterError> { throw 42; },
       "a.glb: vesk.gltf failed: importer panicked: non-string panic payload"},
      {"thrown record", [](auto&&...) -> std::expected<SharedValue, SharedImporterError> { throw Boom{}; },
       "a.glb: vesk.gltf failed: importer panicked: non-string panic payload"},
      {"returned error", [returned](auto&&...) -> std::expected<SharedValue, SharedImporterError> {
         return std::unexpected(returned);
       },
       "a.glb: vesk.gltf failed: no notes here"},
      {"unreadable file", nullptr, "b.glb: asset \"b.glb\" does not exist in its source"},
  };
  for (const auto& c : cases) {
    // A new probe, source and server for each row keep bodies and events from reaching the next
    // one.
    auto probe = new_probe();
    if (c.body) probe->body = c.body;
    auto files = std::make_shared<MemorySource>();
    files->put("a.glb", "glTF");
    const AssetServer server =
        AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe, "vesk.gltf", {"glb"})).build();
    const AssetHandle handle = server.load<Note>(c.body ? "a.glb" : "b.glb");
    // The import runs from the queue here; without this call the slot would still be loading.
    server.update();
    EXPECT_EQ(status_text(server, handle), c.text) << c.name;
    EXPECT_EQ(event_kinds(server), (std::vector{AssetEventKind::LoadFailed})) << c.name;
  }
  // The importer's own error object reaches the reader, for a cast to the importer's type.
  auto probe = new_probe();
  // Picks the "returned error" row by position, so this index must follow if rows are added or
  // moved before it.
  probe->body = cases[4].body;
  auto files = std::make_shared<MemorySource>();
  files->put("a.glb", "glTF");
  const AssetServer server =
      AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe, "vesk.gltf", {"glb"})).build();
  const AssetHandle handle = server.load<Note>("a.glb");
  server.update();
  // The reference outlives the temporary status because the slot, kept by handle, shares the same
  // error object.
  const auto& failure = std::get<AssetError::ImportFailed>(std::get<SlotFailed>(*server.status(handle)).error->kind);
  EXPECT_EQ(failure.error, returned);
  EXPECT_NE(dynamic_cast<const NoteError*>(failure.error.get()), nullptr);
}

}  // namespace
}  // namespace vesk_assets
