/*
 * Feeds hand-built update packages to apply_update_package and checks the files it writes to
 * staging, or the exact error. PackageWriter collects entries that are stored whole, unchanged
 * from the installed bundle, or patched against it; a test may then alter the header through the
 * references it returns before build() joins everything. Separate tests call the path check, the
 * payload range check and the decompressor directly. Staging must be missing or empty for each
 * apply, so tests that apply several packages clear it in between.
 */
#include "framework/update/update_package.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/package_writer.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::read_file;
using vesk_testing::write_file;
using vesk_update_testing::append_le;
using vesk_update_testing::hand_made_frame;
using vesk_update_testing::PackageWriter;
using vesk_update_testing::patch_preamble;
using vesk_update_testing::patch_record;
using vesk_update_testing::varint;
using vesk_update_testing::zstd_frame;

// Success becomes "ok", which lets one string comparison serve both the passing and the failing
// rows of a table.
std::string error_text(const std::expected<void, UpdateError>& result) {
  return result ? std::string("ok") : to_string(result.error());
}

// An installed bundle and a staging folder that does not exist yet.
class PackageTest : public ::testing::Test {
 protected:
  vesk_testing::ScratchDir scratch{"update-package"};
  fs::path installed = scratch.path() / "installed";
  fs::path staging = scratch.path() / "staging" / "2.0.0";

  void SetUp() override { fs::create_directories(installed); }

  std::expected<void, UpdateError> apply(std::string_view package) {
    return apply_update_package(package, installed, staging);
  }
};

// Writes the magic, then the header length as 8 little-endian bytes, then `rest`. The length is
// not checked against `rest`, so a caller can state a false one, such as 3 for the two bytes of
// "{}".
std::string with_header_length(std::uint64_t length, std::string_view rest = "") {
  std::string out(package_magic);
  append_le(out, length, 8);
  out += rest;
  return out;
}

TEST_F(PackageTest, FrameAndHeader) {
  PackageWriter files;
  files.data("a", "x");
  // The writer states "base" as null; the header without the key is cut out of that text.
  const std::string header_text = vesk_json::write_compact(files.header);
  const std::string null_prefix = R"({"base":null,)";
  // The substr below cuts by length alone, so a change in key order or spacing must stop the test
  // here instead of producing a broken header.
  ASSERT_TRUE(header_text.starts_with(null_prefix));
  // The prefix took the opening brace with it, so it is put back.
  const std::string without_base = "{" + header_text.substr(null_prefix.size());
  std::string copy_kind = header_text;
  // The quotes are part of the match, and 6 is the length of `"data"` including them.
  copy_kind.replace(copy_kind.find("\"data\""), 6, "\"copy\"");

  struct Case {
    std::string name;
    std::string package;
    std::string expected;
  };
  // The first row is one byte short of the 16 that magic and length take up. In the overflow row
  // the length is 2^64 - 16; adding those 16 bytes wraps to 0, so a plain sum would appear to fit.
  // Column 9 in the "base 5" row is the digit itself, the ninth character of `{"base":5`.
  const std::vector<Case> cases = {
      {"15 bytes", std::string("VESKUPD1\0\0\0\0\0\0\0", 15), "update package: not a Vesk update package"},
      {"wrong magic", std::string("VESKUPD2") + std::string(8, '\0'), "update package: not a Vesk update package"},
      {"empty header", with_header_length(0), "update package: EOF while parsing a value at line 1 column 1"},
      {"header length overflows", with_header_length(~std::uint64_t{0} - 15), "update package: header runs past the end"},
      {"header one past the end", with_header_length(3, "{}"), "update package: header runs past the end"},
      {"no files", with_header_length(2, "{}"), "update package: missing field `files` at line 1 column 2"},
      {"no base", files.build_with_header(without_base), "ok"},
      {"null base", files.build_with_header(header_text), "ok"},
      {"base 5", files.build_with_header(R"({"base":5,)" + without_base.substr(1)),
       "update package: invalid type: integer `5`, expected a string at line 1 column 9"},
      {"kind copy", files.build_with_header(copy_kind),
       "update package: unknown variant `copy`, expected one of `data`, `unchanged`, `patch` at line 1 column 161"},
  };
  for (const Case& c : cases) {
    fs::remove_all(staging);
    EXPECT_EQ(error_text(apply(c.package)), c.expected) << c.name;
    if (c.expected == "ok") {
      EXPECT_EQ(read_file(staging / "a"), "x") << c.name;
    }
  }
}

TEST(PackagePathTest, UnsafePathsAreRefusedAndOthersJoinedUnchanged) {
  using namespace std::string_literals;
  // The `s` suffix keeps the NUL inside "bin\0x", giving 5 characters where a plain literal would
  // end at "bin". A backslash is refused on every platform this runs on, and a leading "./" is
  // refused although "a/./b" below is accepted.
  for (const std::string& relative : {"a/../b"s, "/etc/x"s, "./a"s, ""s, "."s, ".."s, "a\\b"s, "bin\0x"s}) {
    const auto joined = check_package_path("/s", relative);
    ASSERT_FALSE(joined.has_value()) << relative;
    EXPECT_EQ(joined.error(), (UpdateError{UpdateError::Invalid{"update package names an unsafe path `" + relative + "`"}}));
  }
  // ".a" and "..." are ordinary names, so the check must look at whole components and not at
  // leading dots.
  for (const std::string relative : {"a//b/", "a/./b", "a/.", ".a", "..."}) {
    const auto joined = check_package_path("/s", relative);
    ASSERT_TRUE(joined.has_value()) << relative;
    // The text is joined as it stands: doubled slashes, inner dots and a trailing slash all
    // survive.
    EXPECT_EQ(joined->string(), "/s/" + relative);
  }
}

TEST_F(PackageTest, StagingFolder) {
  PackageWriter files;
  files.data("bin/murmel", "program");
  // Missing: created with the files.
  ASSERT_EQ(error_text(apply(files.build())), "ok");
  EXPECT_EQ(read_file(staging / "bin" / "murmel"), "program");

  fs::remove_all(staging);
  // A hidden file is enough to make the folder count as not empty.
  write_file(staging / ".hidden", "");
  EXPECT_EQ(apply(files.build()).error(),
            (UpdateError{UpdateError::Io{staging.string() + " is not empty; updates build into a fresh directory", "apply"}}));

  fs::remove_all(staging);
  // With a plain file in its place, listing the folder fails, and the system's own message is
  // passed on under the label "io" instead of "apply".
  write_file(staging, "a file");
  EXPECT_EQ(apply(files.build()).error(), (UpdateError{UpdateError::Io{staging.string() + ": Not a directory", "io"}}));
}

TEST(PayloadSliceTest, RangesMustLieInsideThePayload) {
  EXPECT_EQ(payload_slice("abcdef", 2, 4).value(), "cdef");
  // An empty range may start exactly at the end, offset 6 of 6 bytes; offset 7 is refused even
  // with length 0.
  EXPECT_EQ(payload_slice("abcdef", 6, 0).value(), "");
  // The last two pairs wrap in 64 bits: 1 + (2^64 - 1) gives 0 and (2^64 - 1) + 2 gives 1. Both
  // sums look smaller than the payload, so comparing offset + len with its size would let them
  // through.
  for (const auto& [offset, len] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {2, 5}, {7, 0}, {1, ~std::uint64_t{0}}, {~std::uint64_t{0}, 2}}) {
    EXPECT_EQ(payload_slice("abcdef", offset, len).error(),
              (UpdateError{UpdateError::Invalid{"update package data is shorter than its header says"}}))
        << offset << " " << len;
  }
}

TEST_F(PackageTest, EntryRangesAreCheckedAgainstThePayload) {
  PackageWriter files;
  files.data("a", "content");
  ASSERT_EQ(error_text(apply(files.build())), "ok");  // the range ends exactly at the payload's end
  // Only the header changes: it now claims one byte more than the payload holds.
  std::get<DataSource>(files.header.files[0].source).len += 1;
  fs::remove_all(staging);
  EXPECT_EQ(error_text(apply(files.build())), "update package data is shorter than its header says");
}

TEST(DecompressTest, ZstandardFrames) {
  // A 256 MiB window is beyond the limit.
  const auto wide = decompress_entry(hand_made_frame("abc", 0, 28), "big", 3);
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(to_string(wide.error()), "big: Frame requires too much memory for decoding");
  // Only the first frame counts.
  EXPECT_EQ(decompress_entry(zstd_frame("first") + zstd_frame("second"), "a", 5).value(), "first");
  EXPECT_EQ(decompress_entry(zstd_frame(""), "a", 0).value(), "");
  EXPECT_EQ(to_string(decompress_entry(zstd_frame("content").substr(0, 8), "a", 7).error()), "a: incomplete frame");
  EXPECT_EQ(to_string(decompress_entry("not zstd", "a", 7).error()), "a: Unknown frame descriptor");
  // A small frame that expands to 1 GiB stops one byte past the size the header states.
  EXPECT_EQ(decompress_entry(hand_made_frame("", std::uint64_t{1} << 30), "z", 16).value(), std::string(17, '\0'));
}

TEST_F(PackageTest, OversizedOutputStopsEarly) {
  PackageWriter zeros;
  // The entry states 16 zero bytes with their hash, and the frame yields the same byte 2^30 times.
  // Had the output been cut at 16, the entry would have passed.
  zeros.add_frame("zeros", std::string(16, '\0'), hand_made_frame("", std::uint64_t{1} << 30));
  EXPECT_EQ(error_text(apply(zeros.build())), "zeros does not match its hash");

  write_file(installed / "old", "x");
  PackageWriter copy;
  // The same bound for a patch: the record adds nothing from the old file and then copies 2^30 new
  // bytes. Being a rebuilt file, it ends in a request for the full package.
  copy.patch_frame("old", "x", std::string(16, '\0'),
                   hand_made_frame(patch_preamble() + varint(0) + varint(std::uint64_t{1} << 30), std::uint64_t{1} << 30));
  fs::remove_all(staging);
  EXPECT_EQ(error_text(apply(copy.build())), "old rebuilt from the installed bundle does not match its hash; the full package is needed");
}

TEST_F(PackageTest, PatchStreams) {
  write_file(installed / "p", "hello world");
  // After the 8-byte preamble, each record holds an add length, the bytes to add to the old
  // file's, a copy length, the bytes to copy, and a signed seek in the old file. The lengths and
  // the seek are varints.
  const std::string preamble = patch_preamble();
  struct Case {
    std::string name;
    std::string stream;
    std::string result;  // the rebuilt file, or the error text
    bool fails = false;
  };
  // In the first row six zeros keep "hello " and the copy appends "there". 0xFF + 'h' (0x68) is
  // 0x167, cut to 0x67, 'g'. Seeking past the end is allowed until an add needs old bytes. Data
  // that ends inside an add length closes the patch normally, while ending anywhere later in a
  // record is an error. The 64-bit row seeks to 5 + 2 * (2^63 - 1) = 2^64 + 3.
  const std::vector<Case> cases = {
      {"add, copy, seek", preamble + patch_record(std::string(6, '\0'), "there", 5), "hello there"},
      {"add wraps", preamble + patch_record("\xFF", "", 0), "g"},
      {"preamble only", preamble, ""},
      {"seek past the end, then copy only", preamble + patch_record("", "", 100) + patch_record("", "ab", 0), "ab"},
      {"add ends the data inside its length", preamble + patch_record("", "a", 0) + "\x80", "a"},
      {"7 bytes", preamble.substr(0, 7), "patch of p: I/O error", true},
      {"first field 0", std::string(4, '\0') + preamble.substr(4), "patch of p: wrong magic: expected `B1DF`, got `0`", true},
      {"version 0x2000", preamble.substr(0, 4) + std::string("\x00\x20\x00\x00", 4),
       "patch of p: wrong version: expected `1000`, got `2000`", true},
      {"seek -1 at 0", preamble + patch_record("", "", -1), "patch of p: invalid seek to a negative or overflowing position", true},
      {"seek beyond 64 bits", preamble + patch_record("", "", 5) + patch_record("", "", INT64_MAX) + patch_record("", "", INT64_MAX),
       "patch of p: invalid seek to a negative or overflowing position", true},
      {"add longer than the old file", preamble + patch_record(std::string(12, '\0'), "", 0),
       "patch of p: failed to fill whole buffer", true},
      {"add after a seek past the end", preamble + patch_record("", "", 11) + patch_record("\x01", "", 0),
       "patch of p: failed to fill whole buffer", true},
      {"copy run cut short", preamble + varint(0) + varint(5) + "ab", "patch of p: failed to fill whole buffer", true},
      {"data ends after an add run", preamble + varint(1) + std::string(1, '\0'), "patch of p: Reached EOF", true},
      {"data ends inside a seek", preamble + varint(0) + varint(0), "patch of p: Reached EOF", true},
      {"11-byte varint", preamble + std::string(10, '\x80') + std::string(1, '\x01'), "patch of p: Unterminated varint", true},
  };
  for (const Case& c : cases) {
    PackageWriter files;
    // The expected size and hash are those of the result, so that only the stream can fail.
    FileEntry& entry = files.patch("p", "hello world", c.fails ? "" : c.result, c.stream);
    // Room for everything a failing stream could produce: its error, not the size bound, ends it.
    if (c.fails) entry.size = 1000;
    fs::remove_all(staging);
    const auto result = apply(files.build());
    if (c.fails) {
      EXPECT_EQ(error_text(result), c.result) << c.name;
      // error() may only be read on a failure; the check above has already reported an unexpected
      // success.
      if (!result) {
        EXPECT_TRUE(result.error().is<UpdateError::Invalid>()) << c.name;
      }
    } else {
      EXPECT_EQ(error_text(result), "ok") << c.name;
      EXPECT_EQ(read_file(staging / "p"), c.result) << c.name;
    }
  }
}

TEST_F(PackageTest, EntriesAgainstTheInstalledBundle) {
  write_file(installed / "p", "hello world");
  // Eleven zero bytes added to the 11-byte file reproduce it unchanged.
  const std::string patch = patch_preamble() + patch_record(std::string(11, '\0'), "", 0);

  PackageWriter upper;
  FileEntry& entry = upper.patch("p", "hello world", "hello world", patch);
  auto& source = std::get<PatchSource>(entry.source);
  // The digest is the same, but the base hash is compared as text, so upper-case hex counts as a
  // changed file. The cast to unsigned char is needed because toupper is undefined for negative
  // values.
  for (char& c : source.base_blake3) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(apply(upper.build()).error(), (UpdateError{UpdateError::NeedsFull{"installed p changed since it was installed"}}));

  PackageWriter unchanged;
  unchanged.unchanged("p", "hello world");
  fs::remove_all(staging);
  EXPECT_EQ(apply_update_package(unchanged.build(), std::nullopt, staging).error(),
            (UpdateError{UpdateError::Invalid{"a delta package needs the installed bundle"}}));
  PackageWriter data_only;
  data_only.data("d", "whole");
  // Staging was not cleared after the refusal above, so this "ok" also shows that the refusal left
  // no files behind.
  EXPECT_EQ(error_text(apply_update_package(data_only.build(), std::nullopt, staging)), "ok");

  // On Linux a folder can be opened for reading and fails only at the read, so this reaches the
  // unreadable branch without changing permissions.
  fs::create_directories(installed / "folder");
  PackageWriter unreadable;
  unreadable.unchanged("folder", "");
  fs::remove_all(staging);
  EXPECT_EQ(apply(unreadable.build()).error(),
            (UpdateError{UpdateError::NeedsFull{"installed " + (installed / "folder").string() + " is unreadable: Is a directory"}}));

  // Each source with a wrong hash: a stored file is invalid, a rebuilt one needs the full package.
  PackageWriter wrong;
  wrong.data("d", "whole").blake3 = blake3_hex("other");
  fs::remove_all(staging);
  EXPECT_EQ(apply(wrong.build()).error(), (UpdateError{UpdateError::Invalid{"d does not match its hash"}}));
  PackageWriter wrong_unchanged;
  // The hash is right and only the size is wrong, 3 instead of 11; a size mismatch is reported
  // with the same text as a hash mismatch.
  wrong_unchanged.unchanged("p", "hello world").size = 3;
  fs::remove_all(staging);
  EXPECT_EQ(apply(wrong_unchanged.build()).error(),
            (UpdateError{UpdateError::NeedsFull{"p rebuilt from the installed bundle does not match its hash"}}));
  PackageWriter wrong_patch;
  // The base matches and the patch runs through, but it yields "hello world" where "hello there"
  // is stated, so only the check of the result can fail.
  wrong_patch.patch("p", "hello world", "hello there", patch);
  fs::remove_all(staging);
  EXPECT_EQ(apply(wrong_patch.build()).error(),
            (UpdateError{UpdateError::NeedsFull{"p rebuilt from the installed bundle does not match its hash"}}));
}

TEST_F(PackageTest, EarlierFilesStayWhenALaterEntryFails) {
  PackageWriter files;
  files.data("one", "1");
  files.data("dir/two", "2");
  // One byte of content against a stated size of 9 stops the run at the third entry.
  files.data("three", "3").size = 9;
  files.data("four", "4");
  files.data("five", "5");
  EXPECT_EQ(error_text(apply(files.build())), "three does not match its hash");
  // Nothing is rolled back: entries before the failure stay on disk, so staging must be cleared
  // before another attempt. The failing file is checked before it is written and leaves no trace.
  EXPECT_EQ(read_file(staging / "one"), "1");
  EXPECT_EQ(read_file(staging / "dir" / "two"), "2");
  EXPECT_FALSE(fs::exists(staging / "three"));
  EXPECT_FALSE(fs::exists(staging / "four"));
}

TEST_F(PackageTest, ExecutableBitsAndPathsWithNul) {
  // File modes depend on the process's umask, so it is fixed here to get 0755 and 0644 under any
  // caller. It is put back before the first ASSERT, which would leave the function early and keep
  // the changed mask for later tests.
  const mode_t old_mask = ::umask(022);
  PackageWriter files;
  files.data("bin/murmel", "program", true);
  files.data("share/text", "text", false);
  const auto result = apply(files.build());
  ::umask(old_mask);
  ASSERT_EQ(error_text(result), "ok");
  EXPECT_EQ(fs::status(staging / "bin" / "murmel").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(staging / "share" / "text").permissions(), fs::perms(0644));

  // A NUL byte is refused before anything is written, not cut off to write "bin".
  PackageWriter nul;
  // The explicit length 5 carries the NUL and the `x` into the path; the 43 below does the same
  // for the expected message.
  nul.data(std::string("bin\0x", 5), "program", true);
  fs::remove_all(staging);
  EXPECT_EQ(apply(nul.build()).error(),
            (UpdateError{UpdateError::Invalid{std::string("update package names an unsafe path `bin\0x`", 43)}}));
  EXPECT_FALSE(fs::exists(staging / "bin"));
}

}  // namespace
}  // namespace vesk_update
