/*
 * Rebuilds a release file by file from a package held in memory, and converts a file's source to
 * and from its tagged JSON form. apply_update_package parses the header, checks the staging
 * folder, then takes the entries in turn through entry_bytes, the size and hash check, the path
 * check and write_entry. One string buffer serves all entries, so memory follows the largest file
 * rather than the whole release. The error kind tells the caller what went wrong: NeedsFull when
 * the installed files do not fit, Invalid when the package itself is wrong, Io when staging fails.
 */
#include "framework/update/update_package.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/update/patch_stream.h"
#include "framework/update/update_files.h"
#include "framework/update/update_signature.h"
#include "framework/update/zstd_frame_reader.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;


// The most reserved ahead for one rebuilt file: its size comes from the header and may be more
// than the machine has; beyond this the buffer grows with what is really produced.
constexpr std::uint64_t kMaxReserve = std::uint64_t{64} << 20;

UpdateError invalid(std::string message) { return UpdateError{UpdateError::Invalid{std::move(message)}}; }
UpdateError needs_full(std::string message) { return UpdateError{UpdateError::NeedsFull{std::move(message)}}; }
UpdateError io_error_at(const fs::path& path, const std::error_code& error) {
  return UpdateError{UpdateError::Io{fmt::format("{}: {}", path.string(), error.message()), "io"}};
}
std::error_code system_error(int number) { return {number, std::generic_category()}; }

// Returns the unexpected itself, so that callers with different expected types can return it
// directly.
std::unexpected<UpdateError> package_error(std::string_view text) {
  return std::unexpected(invalid(fmt::format("update package: {}", text)));
}

// Step 6 of the application: a missing folder is fine, one with any entry is not.
std::expected<void, UpdateError> check_staging_folder(const fs::path& staging) {
  struct stat info {};
  if (::stat(staging.c_str(), &info) != 0) return {};
  DIR* folder = ::opendir(staging.c_str());
  if (folder == nullptr) return std::unexpected(io_error_at(staging, system_error(errno)));
  bool empty = true;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // be zero before the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  // Saved before closedir, which may overwrite errno.
  const int listing_error = errno;
  ::closedir(folder);
  // A listing error matters only while no entry was seen: one real entry already settles that the
  // folder is not empty.
  if (empty && listing_error != 0) return std::unexpected(io_error_at(staging, system_error(listing_error)));
  if (!empty) {
    return std::unexpected(UpdateError{UpdateError::Io{
        fmt::format("{} is not empty; updates build into a fresh directory", staging.string()), "apply"}});
  }
  return {};
}

// Cuts the patch out of the payload and runs it, decompressed, over `old`. Both failure kinds
// become Invalid rather than NeedsFull, because entry_bytes has already matched `old` against the
// base hash, so the installed file is not the cause.
std::expected<std::string, UpdateError> patched_bytes(const PatchSource& patch, std::string_view payload,
                                                      const FileEntry& entry, std::string_view old) {
  auto compressed = payload_slice(payload, patch.offset, patch.len);
  if (!compressed) return std::unexpected(compressed.error());
  ZstdFrameReader stream(*compressed);
  auto rebuilt = run_patch_stream(stream, old, entry.size);
  if (!rebuilt) {
    return std::unexpected(std::visit(
        vesk::Overloaded{
            [&](const PatchStreamError& e) { return invalid(fmt::format("patch of {}: {}", entry.path, e.text)); },
            [&](const PatchFrameError& e) { return invalid(fmt::format("{}: {}", entry.path, e.text)); },
        },
        rebuilt.error()));
  }
  return std::move(*rebuilt);
}

// The content of the first frame of `compressed` into `out`, whose memory is reused: fresh
// pages for every file would cost more than decoding them.
std::expected<void, UpdateError> decompress_into(std::string& out, std::string_view compressed, std::string_view path,
                                                 std::uint64_t max_size) {
  // One byte more than allowed, so that an oversized frame shows itself. With max_size 100 the
  // limit is 101: a frame of 100 bytes ends normally, a longer one stops at 101 and fails the
  // caller's size check. The largest 64-bit value is kept as it is, since adding one would wrap to
  // 0.
  const std::uint64_t limit = max_size == std::numeric_limits<std::uint64_t>::max() ? max_size : max_size + 1;
  ZstdFrameReader stream(compressed);
  out.resize(static_cast<std::size_t>(std::min(limit, kMaxReserve)));
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      // The buffer is full and already at the limit: stop without an error and leave the verdict
      // to the size check.
      if (used >= limit) break;
      // Doubles up to the limit. For a limit of 200 MiB the buffer goes from 64 to 128 to 200 MiB,
      // and only if the frame really yields that much.
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, std::max<std::uint64_t>(used * 2, 4096))));
    }
    auto got = stream.read(out.data() + used, out.size() - used);
    if (!got) return std::unexpected(invalid(fmt::format("{}: {}", path, got.error())));
    if (*got == 0) break;
    used += *got;
  }
  // Cuts off the unused tail, which holds filler rather than decoded bytes.
  out.resize(used);
  return {};
}

// Step 7.1: the entry's bytes into `out`, from the payload, the installed bundle or both.
std::expected<void, UpdateError> entry_bytes(std::string& out, const FileEntry& entry, std::string_view payload,
                                             const std::optional<fs::path>& installed) {
  // The installed and patched cases produce a string of their own, which is moved into `out`; the
  // data case decodes straight into `out` to reuse its memory.
  const auto keep = [&](std::expected<std::string, UpdateError> bytes) -> std::expected<void, UpdateError> {
    if (!bytes) return std::unexpected(bytes.error());
    out = std::move(*bytes);
    return {};
  };
  // An unchanged file is not hashed here; a modified one is caught by the check in
  // apply_update_package, which covers all three sources.
  return std::visit(
      vesk::Overloaded{
          [&](const DataSource& data) -> std::expected<void, UpdateError> {
            auto compressed = payload_slice(payload, data.offset, data.len);
            if (!compressed) return std::unexpected(compressed.error());
            return decompress_into(out, *compressed, entry.path, entry.size);
          },
          [&](const UnchangedSource&) { return keep(read_installed_file(installed, entry.path)); },
          [&](const PatchSource& patch) -> std::expected<void, UpdateError> {
            auto old = read_installed_file(installed, entry.path);
            if (!old) return std::unexpected(old.error());
            // Checked before patching, because a patch only makes sense over the exact bytes it
            // was built from. A full package does not depend on them, hence NeedsFull.
            if (blake3_hex(*old) != patch.base_blake3) {
              return std::unexpected(needs_full(fmt::format("installed {} changed since it was installed", entry.path)));
            }
            return keep(patched_bytes(patch, payload, entry, *old));
          },
      },
      entry.source);
}

std::expected<void, UpdateError> write_entry(const fs::path& target, std::string_view bytes, bool executable) {
  // Staging starts empty, so an entry such as "lib/a/b" needs its parent folders made first.
  if (target.has_parent_path()) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return std::unexpected(io_error_at(target.parent_path(), error));
  }
  if (auto written = write_file_bytes(target, bytes); !written) return std::unexpected(io_error_at(target, written.error()));
  if (executable) {
    int result = 0;
    do {
      // write_file_bytes creates files without execute permission, and unlike the mode given to
      // open, chmod is not reduced by the umask.
      result = ::chmod(target.c_str(), 0755);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::unexpected(io_error_at(target, system_error(errno)));
  }
  return {};
}

}  // namespace

std::expected<fs::path, UpdateError> check_package_path(const fs::path& base, std::string_view relative) {
  const auto refused = [&] {
    return std::unexpected(invalid(fmt::format("update package names an unsafe path `{}`", relative)));
  };
  // A NUL byte would end the path early in every system call and name another file.
  if (relative.empty() || relative.find('\\') != std::string_view::npos ||
      relative.find('\0') != std::string_view::npos || relative.front() == '/') {
    return refused();
  }
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    // Without a further slash find returns npos, and min turns that into the end of the text.
    // "bin/app" gives "bin" from 0 to 3, then "app" from 4 to 7. For "bin/" the second part starts
    // at the end and is empty, which is accepted.
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    // "." is a component only at the start; later ones, and empty parts, are not components.
    if (part == ".." || (first && part == ".")) return refused();
    if (end == relative.size()) break;
    start = end + 1;
  }
  // The refusal of a leading slash matters here: joining with an absolute path would discard
  // `base`.
  return base / fs::path(std::string(relative));
}

std::expected<std::string, UpdateError> read_installed_file(const std::optional<fs::path>& installed,
                                                            std::string_view relative) {
  // Invalid, not NeedsFull: the caller supplied no bundle at all, so no installed file was found
  // unfit.
  if (!installed) return std::unexpected(invalid("a delta package needs the installed bundle"));
  auto path = check_package_path(*installed, relative);
  if (!path) return std::unexpected(path.error());
  auto bytes = read_file_bytes(*path);
  if (!bytes) {
    // A missing file counts as unreadable too. NeedsFull, because a full package does not read the
    // installed files.
    return std::unexpected(
        needs_full(fmt::format("installed {} is unreadable: {}", path->string(), bytes.error().message())));
  }
  return std::move(*bytes);
}

std::expected<std::string_view, UpdateError> payload_slice(std::string_view payload, std::uint64_t offset,
                                                           std::uint64_t len) {
  // Compares by subtraction because offset + len could wrap around. For a payload of 10 bytes,
  // offset 8 with len 3 is refused since 3 > 2, while offset 10 with len 0 is a valid empty slice.
  if (offset > payload.size() || len > payload.size() - offset) {
    return std::unexpected(invalid("update package data is shorter than its header says"));
  }
  // A view, not a copy: it is valid only as long as the package bytes are.
  return payload.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(len));
}

std::expected<std::string, UpdateError> decompress_entry(std::string_view compressed, std::string_view path,
                                                         std::uint64_t max_size) {
  std::string out;
  if (auto decoded = decompress_into(out, compressed, path, max_size); !decoded) return std::unexpected(decoded.error());
  return out;
}

// Stops at the first failure and leaves the files written so far in `staging`. The caller has to
// empty the folder before trying again, as a folder with entries is refused.
std::expected<void, UpdateError> apply_update_package(std::string_view package, const std::optional<fs::path>& installed,
                                                      const fs::path& staging) {
  // The bytes are the caller's, held for the whole call; views into them serve as the copies.
  if (package.size() < 16 || package.substr(0, 8) != package_magic) return package_error("not a Vesk update package");
  std::uint64_t header_length = 0;
  // Reads bytes 8 to 15 from the highest down, as the length is little-endian. 2C 01 followed by
  // zeros gives 1, then 1 * 256 + 44 = 300. The cast keeps bytes from 0x80 up from being
  // sign-extended over the higher bits.
  for (int i = 7; i >= 0; --i) {
    header_length = header_length << 8 | static_cast<unsigned char>(package[8 + static_cast<std::size_t>(i)]);
  }
  // The subtraction cannot go below zero, since at least 16 bytes were required above.
  if (header_length > package.size() - 16) return package_error("header runs past the end");
  const std::string_view header_text = package.substr(16, static_cast<std::size_t>(header_length));
  auto header = vesk_json::record_from_text<PackageHeader>(header_text);
  if (!header) return package_error(vesk_json::to_string(header.error()));
  // Entry offsets count from here, not from the start of the package: with a header of 300 bytes,
  // offset 0 is byte 316.
  const std::string_view payload = package.substr(16 + static_cast<std::size_t>(header_length));

  if (auto checked = check_staging_folder(staging); !checked) return std::unexpected(checked.error());

  std::string bytes;  // one file at a time
  for (const FileEntry& entry : header->files) {
    if (auto obtained = entry_bytes(bytes, entry, payload, installed); !obtained) return std::unexpected(obtained.error());
    if (bytes.size() != entry.size || blake3_hex(bytes) != entry.blake3) {
      // A data entry comes from the package alone, so a mismatch means the package is wrong. The
      // other sources also depend on installed bytes, so the full package may still succeed.
      if (std::holds_alternative<DataSource>(entry.source)) {
        return std::unexpected(invalid(fmt::format("{} does not match its hash", entry.path)));
      }
      return std::unexpected(
          needs_full(fmt::format("{} rebuilt from the installed bundle does not match its hash", entry.path)));
    }
    // For a data entry this is the first check of its path, so it has to come before the write.
    auto target = check_package_path(staging, entry.path);
    if (!target) return std::unexpected(target.error());
    if (auto written = write_entry(*target, bytes, entry.executable); !written) return std::unexpected(written.error());
  }
  return {};
}

}  // namespace vesk_update

// Finds the tag first, then reads the same node again as the record the tag names, so "kind" may
// stand anywhere among the members.
std::expected<vesk_update::Source, vesk_json::JsonError> vesk_json::JsonCodec<vesk_update::Source>::read(
    const vesk_json::JsonNode& node) {
  using vesk_update::Source;
  if (node.kind() != vesk_json::JsonKind::object) return std::unexpected(node.invalid_type("internally tagged enum Source"));
  std::optional<vesk_json::JsonNode> kind;
  // The walk goes on after the tag is found, which is how a second "kind" is noticed.
  auto walk = node.for_each_member([&](const vesk_json::JsonMember& m) -> std::expected<void, vesk_json::JsonError> {
    if (m.key != "kind") return {};
    if (kind) return std::unexpected(m.key_error("duplicate field `kind`"));
    if (m.value.kind() != vesk_json::JsonKind::string) return std::unexpected(m.value.invalid_type("variant identifier"));
    kind = m.value;
    return {};
  });
  if (!walk) return std::unexpected(walk.error());
  if (!kind) return std::unexpected(node.error("missing field `kind`"));
  const std::string_view tag = kind->as_string();
  // The variant's own fields are read by the record rules, which skip "kind" like any other key.
  if (tag == vesk_update::source_kinds[0]) {
    auto data = vesk_json::read_as_record<vesk_update::DataSource>(node);
    if (!data) return std::unexpected(data.error());
    return Source{*data};
  }
  // This kind has no fields; other members of the object are ignored.
  if (tag == vesk_update::source_kinds[1]) return Source{vesk_update::UnchangedSource{}};
  if (tag == vesk_update::source_kinds[2]) {
    auto patch = vesk_json::read_as_record<vesk_update::PatchSource>(node);
    if (!patch) return std::unexpected(patch.error());
    return Source{std::move(*patch)};
  }
  return std::unexpected(kind->error(vesk_json::detail::unknown_variant_message(
      tag, vesk_update::source_kinds.data(), vesk_update::source_kinds.size())));
}

void vesk_json::JsonCodec<vesk_update::Source>::write(vesk_json::JsonWriter& out, const vesk_update::Source& source) {
  out.begin_object();
  out.key("kind");
  // Tags are picked by variant index, so source_kinds and the alternatives of Source must stay in
  // the same order.
  out.string(vesk_update::source_kinds[source.index()]);
  std::visit(
      [&]<class Alt>(const Alt& alt) {
        // UnchangedSource has no JsonRecord, so it is written as its kind alone.
        if constexpr (vesk_json::json_record<Alt>) {
          // Writes the fields in the order the record lists them: a data source with offset 0 and
          // len 5 gives "kind", "offset", "len".
          std::apply([&](const auto&... field) { ((out.key(field.key), vesk_json::write_value(out, alt.*(field.member))), ...); },
                     vesk_json::JsonRecord<Alt>::fields);
        }
      },
      source);
  out.end_object();
}
