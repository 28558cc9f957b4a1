#pragma once
// Reads the content of the first Zstandard frame (RFC 8878) of a byte range as a stream, so that
// a caller can stop as soon as it has enough and never holds more than it asked for. Bytes after
// the end of the first frame are ignored.
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_update {

// Frames that need a larger window than 2^27 bytes (128 MiB) are refused.
inline constexpr int max_zstd_window_log = 27;

class ZstdFrameReader {
 public:
  explicit ZstdFrameReader(std::string_view compressed);
  ~ZstdFrameReader();
  ZstdFrameReader(const ZstdFrameReader&) = delete;
  ZstdFrameReader& operator=(const ZstdFrameReader&) = delete;

  // Fills up to `size` bytes at `out`; fewer only at the end of the frame (0 once it has
  // ended). A decoding failure is the decoder's own text.
  std::expected<std::size_t, std::string> read(char* out, std::size_t size);

 private:
  // Decodes more content into `out`; 0 when the frame has ended.
  std::expected<std::size_t, std::string> decode(char* out, std::size_t size);

  struct Context;
  std::unique_ptr<Context> context_;
  std::string_view compressed_;
  std::size_t consumed_ = 0;
  bool ended_ = false;
  std::vector<char> buffer_;  // decoded bytes not yet handed out: [buffer_start_, buffer_end_)
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
};

}  // namespace vesk_update
