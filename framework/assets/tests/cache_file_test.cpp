/*
 * Tests the on-disk import cache at two levels: the file format with its reader and writer, and
 * servers that share one cache folder. The format tests build files by hand, so the decoder is
 * checked against bytes the encoder didn't make, including ones it would never write. The server
 * tests start several servers in turn over the same folder and in-memory source, and count
 * imports, packs and unpacks on a probe to tell a cache hit from a fresh import. Any flaw in a
 * file counts as a miss and not as an error.
 */
#include "framework/assets/cache_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/identity/blake3_hash.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets {
namespace {

using namespace server_testing;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Least significant byte first: 5000 is 0x1388 and is written as 88 13 00 00.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A file: the magic, the count, each record as (path text, a hash of repeated `fill`), the payload.
std::vector<std::uint8_t> cache_bytes(std::string_view magic, std::uint32_t count,
                                      const std::vector<std::string>& records, std::string_view payload) {
  std::vector<std::uint8_t> file = bytes_of(magic);
  // Written as given and not taken from `records`, so a test can claim more records than it
  // supplies.
  append_u32(file, count);
  std::uint8_t fill = 1;
  for (const std::string& text : records) {
    append_u32(file, static_cast<std::uint32_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());
    // The first record's hash is 32 bytes of 1, the second's 32 bytes of 2, which lets a test tell
    // whose hash it got.
    file.insert(file.end(), 32, fill++);
  }
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

// Lists leftovers of unfinished writes. The folder must exist, since the directory iterator throws
// otherwise.
std::vector<std::string> tmp_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(CacheFile, DecodingMissesOnEveryFlaw) {
  // The magic and the count take four bytes each, so a file without records has its payload at
  // offset 8 and seven bytes can't hold a header. Raw text with zero bytes is given an explicit
  // length, as it would otherwise end at the first zero.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool hit;
    std::size_t records;
    std::string payload;
  } cases[] = {
      {"7 bytes", bytes_of(std::string_view("VAC1\0\0\0", 7)), false, 0, ""},
      {"another magic", cache_bytes("VAC2", 0, {}, ""), false, 0, ""},
      {"no records: the payload at 8", cache_bytes("VAC1", 0, {}, "payload"), true, 0, "payload"},
      {"empty payload", cache_bytes("VAC1", 1, {"a.png"}, ""), true, 1, ""},
      {"two records", cache_bytes("VAC1", 2, {"a.png", "pack://a.bin"}, "p"), true, 2, "p"},
      {"fewer records than counted", cache_bytes("VAC1", 5000, {"a.png", "b.png"}, ""), false, 0, ""},
      {"an absolute path", cache_bytes("VAC1", 1, {"/abs"}, ""), false, 0, ""},
      {"a path that is not UTF-8", cache_bytes("VAC1", 1, {"a\xff.png"}, ""), false, 0, ""},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_cache_file(c.bytes);
    ASSERT_EQ(decoded.has_value(), c.hit) << c.name;
    // A row that expects a miss has nothing more to compare.
    if (!decoded) continue;
    EXPECT_EQ(decoded->dependencies.size(), c.records) << c.name;
    EXPECT_EQ(decoded->payload, bytes_of(c.payload)) << c.name;
  }
  // The short tails: a length, its text and its hash must each be there in full.
  const auto whole = cache_bytes("VAC1", 1, {"a.png"}, "");
  // The whole file is 8 + 4 + 5 + 32 = 49 bytes. The cuts end inside the length field (9), right
  // after it (12), two bytes into the text (14) and one byte short of the hash (48).
  for (const std::size_t cut : {9UL, 12UL, 14UL, whole.size() - 1}) {
    EXPECT_FALSE(decode_cache_file(std::span(whole).first(cut)).has_value()) << cut;
  }
}

TEST(CacheFile, RecordsKeepTheirSourcesAndACorruptCountReservesLittle) {
  const auto decoded = decode_cache_file(cache_bytes("VAC1", 2, {"a.png", "pack://a.bin"}, ""));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->dependencies[1].path, *AssetPath::parse("pack://a.bin"));
  EXPECT_EQ(decoded->dependencies[1].path.source(), "pack");
  std::array<std::uint8_t, 32> second_hash;
  second_hash.fill(2);
  // The second record was filled with 2, so this also catches hashes that are shifted or swapped
  // between records.
  EXPECT_EQ(decoded->dependencies[1].hash, second_hash);
  std::size_t reserved = 0;
  // The count claims 5000 records in a file of 90 bytes. The decoder reports how much it reserved
  // even though it fails, and 1024 shows that the claimed count isn't trusted for the allocation.
  // An honest count of 2 reserves exactly 2.
  EXPECT_FALSE(decode_cache_file(cache_bytes("VAC1", 5000, {"a.png", "b.png"}, ""), &reserved).has_value());
  EXPECT_EQ(reserved, 1024U);
  EXPECT_TRUE(decode_cache_file(cache_bytes("VAC1", 2, {"a.png", "b.png"}, ""), &reserved).has_value());
  EXPECT_EQ(reserved, 2U);
}

TEST(CacheFile, WritesWhatItReadsUnderTheDigestsName) {
  vesk_testing::ScratchDir dir;
  const auto folder = dir.path() / "new" / "cache";
  const AssetId id = import_key("test.note", 1, "{}", bytes_of("abc"));
  EXPECT_EQ(cache_file_path(folder, id), folder / (hex_lower(id.digest) + ".vac"));
  // 64 hex digits for the 32-byte digest plus the four characters of ".vac".
  EXPECT_EQ(cache_file_path(folder, id).filename().string().size(), 68U);
  // A folder that doesn't exist yet is a plain miss. The write below then has to create it
  // together with its parent "new".
  EXPECT_FALSE(read_cache_file(folder, id).has_value());

  const std::vector<Dependency> dependencies{{*AssetPath::parse("a.note"), vesk_identity::blake3_digest("abc")},
                                             {*AssetPath::parse("pack://b.bin"), {}}};
  write_cache_file(folder, id, dependencies, bytes_of("payload"));
  const auto read = read_cache_file(folder, id);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->dependencies, dependencies);
  EXPECT_EQ(read->payload, bytes_of("payload"));
  EXPECT_TRUE(tmp_files(folder).empty());
  // The same bytes as encoded, byte for byte: "VAC1", the count, the records, the payload.
  const std::string file = vesk_testing::read_file(cache_file_path(folder, id));
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), encode_cache_file(dependencies, bytes_of("payload")));
  // The count 2 in little-endian order. The length 8 keeps the zero bytes in the expected string.
  EXPECT_EQ(file.substr(0, 8), std::string("VAC1\x02\0\0\0", 8));
}

// Every writer targets the same file name, so this checks that a reader finds one writer's whole
// output and never a blend.
TEST(CacheFile, ConcurrentWritersOfOneDigestLeaveACompleteFile) {
  vesk_testing::ScratchDir dir;
  const auto folder = dir.path() / "cache";
  const AssetId id = import_key("test.note", 1, "{}", bytes_of("same"));
  constexpr int kWriters = 16;
  std::vector<std::vector<std::uint8_t>> payloads;
  // Each payload is 256 KiB of a single letter, 'a' to 'p', so a file mixed from two writers
  // equals none of them.
  for (int i = 0; i < kWriters; ++i) payloads.emplace_back(256 * 1024, static_cast<std::uint8_t>('a' + i));
  const std::vector<Dependency> dependencies{{*AssetPath::parse("a.note"), {}}};
  // From the second round on the file already exists, so replacing it is tested as well as
  // creating it.
  for (int round = 0; round < 4; ++round) {
    // A latch can't be reset, so each round needs its own. It holds the threads back until all 16
    // are ready, which makes their writes overlap.
    std::latch start(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      // `i` is captured by value because the loop changes it while the threads run.
      writers.emplace_back([&, i] {
        start.arrive_and_wait();
        write_cache_file(folder, id, dependencies, payloads[i]);
      });
    }
    for (auto& writer : writers) writer.join();
    const auto read = read_cache_file(folder, id);
    ASSERT_TRUE(read.has_value()) << round;
    // Which writer wins is left open; any complete payload will do.
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), read->payload), payloads.end()) << round;
    EXPECT_EQ(tmp_files(folder), std::vector<std::string>{}) << round;
  }
}

TEST(CacheFile, AFolderThatCannotBeMadeDropsTheWrite) {
  vesk_testing::ScratchDir dir;
  // A regular file stands where a parent folder is needed, so creating the cache folder has to
  // fail.
  vesk_testing::write_file(dir.path() / "file", "x");
  const AssetId id = import_key("test.note", 1, "{}", bytes_of("x"));
  // Has to return normally: a cache that can't be written costs a later import, not the current
  // one.
  write_cache_file(dir.path() / "file" / "cache", id, {}, bytes_of("p"));
  EXPECT_FALSE(read_cache_file(dir.path() / "file" / "cache", id).has_value());
}

// A server with its own probe over a shared source and cache folder, so its counts cover this
// server's work alone. Members are initialised in declaration order, and `server` is built from
// `probe` and `files`, so it must stay last.
struct CachedServer {
  explicit CachedServer(const std::filesystem::path& folder, std::shared_ptr<MemorySource> shared_files)
      : files(std::move(shared_files)),
        server(AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe)).cache_folder(folder).build()) {}
  std::shared_ptr<NoteProbe> probe = std::make_shared<NoteProbe>();
  std::shared_ptr<MemorySource> files;
  AssetServer server;
};

// Counts every entry, leftover temporary files included, and treats a missing folder as empty.
std::size_t cache_file_count(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(ImportCache, ASecondServerUnpacksWhatTheFirstImported) {
  vesk_testing::ScratchDir dir;
  auto files = std::make_shared<MemorySource>();
  files->put("a.note", "uses dep.txt");
  files->put("dep.txt", "one");
  {
    // The scope destroys this server before the next one starts, so the second can know the import
    // only through the cache folder.
    CachedServer first(dir.path() / "cache", files);
    const AssetHandle a = first.server.load<Note>("a.note");
    first.server.update();
    EXPECT_EQ(first.probe->imports, 1);
    EXPECT_EQ(first.probe->packs, 1);
    EXPECT_EQ(cache_file_count(dir.path() / "cache"), 1U);
  }
  {
    CachedServer second(dir.path() / "cache", files);
    const AssetHandle a = second.server.load<Note>("a.note");
    second.server.update();
    EXPECT_EQ(second.probe->imports, 0);
    EXPECT_EQ(second.probe->unpacks, 1);
    // The text ends with the dependency's content, so it shows which version of dep.txt the value
    // was made from.
    EXPECT_EQ(note_text(second.server, a), "uses dep.txt|one");
    // The restored import is remembered like any other: a copy elsewhere shares it.
    files->put("copy.note", "uses dep.txt");
    const AssetHandle copy = second.server.load<Note>("copy.note");
    second.server.update();
    // Same address, not merely equal content. The copy has the same bytes under another path, so
    // the path plays no part in what identifies an import.
    EXPECT_EQ(second.server.get<Note>(copy), second.server.get<Note>(a));
    EXPECT_EQ(second.probe->unpacks, 1);
  }
  // A changed dependency makes the file a miss; the fresh import replaces it under the same name.
  files->put("dep.txt", "two");
  {
    CachedServer third(dir.path() / "cache", files);
    const AssetHandle a = third.server.load<Note>("a.note");
    third.server.update();
    EXPECT_EQ(third.probe->imports, 1);
    EXPECT_EQ(third.probe->unpacks, 0);
    EXPECT_EQ(note_text(third.server, a), "uses dep.txt|two");
    EXPECT_EQ(cache_file_count(dir.path() / "cache"), 1U);
  }
  // Proves the file was really rewritten: with "two" still in place, a stale file would force
  // another import here.
  CachedServer fourth(dir.path() / "cache", files);
  const AssetHandle a = fourth.server.load<Note>("a.note");
  fourth.server.update();
  EXPECT_EQ(fourth.probe->imports, 0);
  EXPECT_EQ(note_text(fourth.server, a), "uses dep.txt|two");
}

TEST(ImportCache, ImportsThatCannotBeWrittenDownWriteNothing) {
  // In the first row the importer is asked to pack and gives nothing. In the second it could pack
  // but must not be asked, because the value holds a handle to an asset made during this import.
  const struct {
    const char* name;
    bool packs;
    bool holds_sub_asset;
    int packs_called;
  } cases[] = {
      {"pack gives nothing", false, false, 1},
      {"holds a sub-asset", true, true, 0},
  };
  for (const auto& c : cases) {
    vesk_testing::ScratchDir dir;
    auto files = std::make_shared<MemorySource>();
    files->put("a.note", "a");
    CachedServer cached(dir.path() / "cache", files);
    // Set after the server is built but before the load; the importer shares this probe, so the
    // change still takes effect.
    cached.probe->packs_results = c.packs;
    if (c.holds_sub_asset) {
      cached.probe->body = [](const AssetBytes& bytes, const NoteSettings&, ImportContext& context)
          -> std::expected<SharedValue, SharedImporterError> {
        context.handles.push_back(context.server().add(Tone{1}));
        return SharedValue::of(Note{text_of_bytes(bytes)});
      };
    }
    const AssetHandle a = cached.server.load<Note>("a.note");
    cached.server.update();
    // The load itself succeeds in both rows; skipping the cache must not affect the result.
    EXPECT_EQ(note_text(cached.server, a), "a") << c.name;
    EXPECT_EQ(cached.probe->packs, c.packs_called) << c.name;
    EXPECT_EQ(cache_file_count(dir.path() / "cache"), 0U) << c.name;
  }
}

}  // namespace
}  // namespace vesk_assets
