#pragma once
// Builds update packages for the tests and benchmarks in one call: the JSON header, Zstandard
// frames from the library's own encoder or made by hand, and patch streams written byte by byte
// (there is no patch encoder; a test writes exactly the records it means).
#include <zstd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json/record.h"
#include "framework/update/update_package.h"
#include "framework/update/update_signature.h"

namespace vesk_update_testing {

inline std::string zstd_frame(std::string_view bytes, int level = 3) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
  out.resize(n);
  return out;
}

inline void append_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A frame made by hand: not single-segment, without a content size, with a window of
// 2^window_log bytes; `raw` in one raw block, then `zeros` zero bytes as RLE blocks of 128 KiB.
inline std::string hand_made_frame(std::string_view raw, std::uint64_t zeros, int window_log = 17) {
  std::string out;
  append_le(out, 0xFD2FB528u, 4);
  out.push_back('\0');                                      // descriptor: no size, no checksum
  out.push_back(static_cast<char>((window_log - 10) << 3));  // window: exponent, mantissa 0
  const auto block_header = [&](bool last, int type, std::uint64_t size) {
    append_le(out, (size << 3) | (static_cast<std::uint64_t>(type) << 1) | (last ? 1 : 0), 3);
  };
  const std::uint64_t block = 128 * 1024;
  if (!raw.empty() || zeros == 0) {
    block_header(zeros == 0, 0, raw.size());
    out += raw;
  }
  while (zeros > 0) {
    const std::uint64_t n = std::min(zeros, block);
    zeros -= n;
    block_header(zeros == 0, 1, n);
    out.push_back('\0');
  }
  return out;
}

inline std::string varint(std::uint64_t v) {
  std::string out;
  do {
    unsigned char byte = v & 0x7f;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (v != 0);
  return out;
}

inline std::string signed_varint(std::int64_t v) {
  return varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

inline std::string patch_preamble() { return std::string("\xDF\xB1\x00\x00\x00\x10\x00\x00", 8); }

// One record: the add run's difference bytes, the copied bytes, the seek.
inline std::string patch_record(std::string_view differences, std::string_view copied, std::int64_t seek) {
  return varint(differences.size()) + std::string(differences) + varint(copied.size()) + std::string(copied) +
         signed_varint(seek);
}

class PackageWriter {
 public:
  // A file stored whole.
  vesk_update::FileEntry& data(std::string path, std::string_view content, bool executable = false) {
    return add_frame(std::move(path), content, zstd_frame(content), executable);
  }
  // A file whose stored bytes are `frame`, rebuilt as `content`.
  vesk_update::FileEntry& add_frame(std::string path, std::string_view content, std::string_view frame,
                                    bool executable = false) {
    return add({std::move(path), vesk_update::blake3_hex(content), content.size(), executable,
                vesk_update::DataSource{payload_.size(), frame.size()}},
               frame);
  }
  // A file taken from the installed bundle, which holds `content`.
  vesk_update::FileEntry& unchanged(std::string path, std::string_view content) {
    return add({std::move(path), vesk_update::blake3_hex(content), content.size(), false,
                vesk_update::UnchangedSource{}},
               "");
  }
  // A file rebuilt by `stream` (a patch stream, compressed here) from the installed `old` into
  // `content`.
  vesk_update::FileEntry& patch(std::string path, std::string_view old, std::string_view content,
                                std::string_view stream) {
    return patch_frame(std::move(path), old, content, zstd_frame(stream));
  }
  vesk_update::FileEntry& patch_frame(std::string path, std::string_view old, std::string_view content,
                                      std::string_view frame) {
    return add({std::move(path), vesk_update::blake3_hex(content), content.size(), false,
                vesk_update::PatchSource{vesk_update::blake3_hex(old), payload_.size(), frame.size()}},
               frame);
  }

  vesk_update::PackageHeader header;
  std::optional<std::string> extra_payload;  // appended after the entries' bytes

  std::string build() const { return build_with_header(vesk_json::write_compact(header)); }

  std::string build_with_header(std::string_view header_text) const {
    std::string out(vesk_update::package_magic);
    append_le(out, header_text.size(), 8);
    out += header_text;
    out += payload_;
    if (extra_payload) out += *extra_payload;
    return out;
  }

  const std::string& payload() const { return payload_; }

 private:
  vesk_update::FileEntry& add(vesk_update::FileEntry entry, std::string_view stored) {
    payload_ += stored;
    header.files.push_back(std::move(entry));
    return header.files.back();
  }

  std::string payload_;
};

}  // namespace vesk_update_testing
