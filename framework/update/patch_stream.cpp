/*
 * Rebuilds a new file from an old one and a decoded patch stream. PatchRunner takes the bytes
 * strictly in order: the preamble, then for each record an add length with its difference bytes, a
 * copy length with its literal bytes, and a seek. Add runs move the position in the old file
 * forward, copy runs leave it alone, and the seek is relative to where the add run ended. A
 * failure in any step goes up through run, and the partial output is dropped. Reaching the output
 * limit is not a failure, so the caller has to compare the size of the result.
 */
#include "framework/update/patch_stream.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace vesk_update {
namespace {

constexpr std::size_t kAddChunk = 4096;
// Ten groups of 7 bits are needed for 64 bits, as nine hold only 63.
constexpr int kMaxVarintBytes = 10;

constexpr std::string_view kFillFailed = "failed to fill whole buffer";
constexpr std::string_view kReachedEof = "Reached EOF";
constexpr std::string_view kUnterminatedVarint = "Unterminated varint";
constexpr std::string_view kInvalidSeek = "invalid seek to a negative or overflowing position";

std::unexpected<PatchFailure> stream_error(std::string_view text) {
  return std::unexpected(PatchFailure{PatchStreamError{std::string(text)}});
}

class PatchRunner {
 public:
  // The largest possible max_size is kept as it is: adding one would wrap the limit to 0, and
  // full() would hold before the first record.
  PatchRunner(ZstdFrameReader& stream, std::string_view old, std::uint64_t max_size)
      : stream_(stream), old_(old), limit_(max_size == std::numeric_limits<std::uint64_t>::max() ? max_size : max_size + 1) {
    // The header's size is only a claim: reserve a bounded amount and grow with the output.
    output_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(max_size, std::uint64_t{64} << 20)));
  }

  // Good for one call: the result is moved out of output_, and the stream has been read on.
  std::expected<std::string, PatchFailure> run() {
    if (auto preamble = read_preamble(); !preamble) return std::unexpected(preamble.error());
    while (!full()) {
      // The data may end anywhere inside an add length: that is the end of the patch.
      auto add_len = read_varint(true);
      if (!add_len) return std::unexpected(add_len.error());
      if (!*add_len) break;
      if (auto added = add_run(**add_len); !added) return std::unexpected(added.error());
      // Tested before the next length is read, so an output at its limit is returned whatever
      // follows in the stream, even a cut or broken record.
      if (full()) break;
      auto copy_len = read_varint(false);
      if (!copy_len) return std::unexpected(copy_len.error());
      if (auto copied = copy_run(**copy_len); !copied) return std::unexpected(copied.error());
      if (full()) break;
      auto seek = read_varint(false);
      if (!seek) return std::unexpected(seek.error());
      if (auto moved = move_by(zigzag(**seek)); !moved) return std::unexpected(moved.error());
    }
    return std::move(output_);
  }

 private:
  bool full() const { return output_.size() >= limit_; }
  // Cannot wrap, because both kinds of run trim what they append to this amount.
  std::size_t room() const { return static_cast<std::size_t>(limit_ - output_.size()); }

  // Undoes zigzag coding, where the lowest bit carries the sign: 0, 1, 2, 3 become 0, -1, 1, -2.
  static std::int64_t zigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }

  // Reads exactly `size` bytes, or reports how many the data still had.
  std::expected<std::size_t, PatchFailure> read(char* out, std::size_t size) {
    auto got = stream_.read(out, size);
    if (!got) return std::unexpected(PatchFailure{PatchFrameError{std::move(got.error())}});
    return *got;
  }

  std::expected<void, PatchFailure> read_preamble() {
    std::array<unsigned char, 8> bytes{};
    auto got = read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (!got) return std::unexpected(got.error());
    if (*got < bytes.size()) return stream_error("I/O error");
    // Built byte by byte, so the host's byte order does not matter: DF B1 00 00 reads as 0xB1DF.
    const auto u32_at = [&](std::size_t at) {
      return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
             std::uint32_t{bytes[at + 3]} << 24;
    };
    if (const std::uint32_t magic = u32_at(0); magic != patch_magic) {
      return stream_error(fmt::format("wrong magic: expected `{:X}`, got `{:X}`", patch_magic, magic));
    }
    if (const std::uint32_t version = u32_at(4); version != patch_version) {
      return stream_error(fmt::format("wrong version: expected `{:X}`, got `{:X}`", patch_version, version));
    }
    return {};
  }

  // An unsigned LEB128 value; nothing when the data ends first and `end_allowed` (the start of a
  // record), else "Reached EOF".
  std::expected<std::optional<std::uint64_t>, PatchFailure> read_varint(bool end_allowed) {
    // The low group comes first: the bytes AC 02 give 0x2C, then 2 << 7, so 44 + 256 = 300.
    std::uint64_t value = 0;
    for (int count = 0;; ++count) {
      char byte = 0;
      auto got = read(&byte, 1);
      if (!got) return std::unexpected(got.error());
      if (*got == 0) {
        if (end_allowed) return std::optional<std::uint64_t>{};
        return stream_error(kReachedEof);
      }
      // An eleventh byte would be shifted by 70 bits, which is undefined for a 64-bit value, so it
      // is refused first.
      if (count == kMaxVarintBytes) return stream_error(kUnterminatedVarint);
      const auto bits = static_cast<std::uint64_t>(static_cast<unsigned char>(byte));
      // The tenth byte holds the top bit only; higher bits fall off.
      value |= (bits & 0x7f) << (7 * count);
      if ((bits & 0x80) == 0) return std::optional<std::uint64_t>{value};
    }
  }

  std::expected<void, PatchFailure> add_run(std::uint64_t length) {
    std::array<char, kAddChunk> difference{};
    while (length > 0 && !full()) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kAddChunk));
      // After a seek the position may lie past the old file's end, where the subtraction alone
      // would wrap to a huge number. The old file must cover the whole chunk, even if only part of
      // it is kept.
      if (position_ >= old_.size() || old_.size() - position_ < n) return stream_error(kFillFailed);
      auto got = read(difference.data(), n);
      if (!got) return std::unexpected(got.error());
      if (*got < n) return stream_error(kFillFailed);
      // With max_size 10 the limit is 11: if 8 bytes are out and the chunk has 20, only 3 are kept
      // and the loop ends.
      const std::size_t keep = std::min(n, room());
      const std::size_t start = output_.size();
      output_.resize(start + keep);
      for (std::size_t i = 0; i < keep; ++i) {
        // The sum wraps at 256: old byte FF plus difference 02 gives 01.
        output_[start + i] = static_cast<char>(static_cast<unsigned char>(old_[position_ + i]) +
                                               static_cast<unsigned char>(difference[i]));
      }
      position_ += n;
      length -= n;
    }
    return {};
  }

  std::expected<void, PatchFailure> copy_run(std::uint64_t length) {
    while (length > 0 && !full()) {
      // The length is only a claim, so the output grows at most 1 MiB ahead of the data that has
      // really arrived.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
          {length, room(), std::uint64_t{1} << 20}));
      const std::size_t start = output_.size();
      output_.resize(start + n);
      auto got = read(output_.data() + start, n);
      if (!got) return std::unexpected(got.error());
      if (*got < n) return stream_error(kFillFailed);
      length -= n;
    }
    return {};
  }

  std::expected<void, PatchFailure> move_by(std::int64_t seek) {
    if (seek < 0) {
      // Negating the smallest int64 directly would overflow. Adding one first avoids that: -1
      // gives 0 + 1 = 1, and the smallest value gives 2^63.
      const std::uint64_t back = static_cast<std::uint64_t>(-(seek + 1)) + 1;
      if (back > position_) return stream_error(kInvalidSeek);
      position_ -= back;
    } else {
      const auto forward = static_cast<std::uint64_t>(seek);
      if (forward > std::numeric_limits<std::uint64_t>::max() - position_) return stream_error(kInvalidSeek);
      position_ += forward;
    }
    return {};
  }

  // Borrowed, like the bytes behind old_: both must outlive the call to run.
  ZstdFrameReader& stream_;
  std::string_view old_;
  std::uint64_t limit_;
  std::uint64_t position_ = 0;  // in the old file; may lie beyond its end
  std::string output_;
};

}  // namespace

std::expected<std::string, PatchFailure> run_patch_stream(ZstdFrameReader& stream, std::string_view old,
                                                          std::uint64_t max_size) {
  return PatchRunner(stream, old, max_size).run();
}

}  // namespace vesk_update
