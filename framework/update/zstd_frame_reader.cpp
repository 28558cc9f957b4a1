#include "framework/update/zstd_frame_reader.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

#include "framework/base/fatal.h"

namespace vesk_update {

struct ZstdFrameReader::Context {
  ZSTD_DCtx* dctx = nullptr;
  ~Context() { ZSTD_freeDCtx(dctx); }
};

namespace {
// A frame whose compressed bytes end before its last block; the decoder has no error code of its
// own for input that simply stops.
constexpr std::string_view kIncompleteFrame = "incomplete frame";
// Small reads (a varint, one byte) go through a buffer; larger ones are decoded in place.
constexpr std::size_t kDirectReadSize = 4096;
}  // namespace

ZstdFrameReader::ZstdFrameReader(std::string_view compressed)
    : context_(std::make_unique<Context>()), compressed_(compressed) {
  context_->dctx = ZSTD_createDCtx();
  if (context_->dctx == nullptr) vesk::fatal("zstd: out of memory for a decoding context");
  ZSTD_DCtx_setParameter(context_->dctx, ZSTD_d_windowLogMax, max_zstd_window_log);
}

ZstdFrameReader::~ZstdFrameReader() = default;

std::expected<std::size_t, std::string> ZstdFrameReader::decode(char* out, std::size_t size) {
  ZSTD_outBuffer output{out, size, 0};
  while (output.pos == 0 && !ended_) {
    ZSTD_inBuffer input{compressed_.data(), compressed_.size(), consumed_};
    const std::size_t result = ZSTD_decompressStream(context_->dctx, &output, &input);
    const bool progressed = input.pos != consumed_ || output.pos != 0;
    consumed_ = input.pos;
    if (ZSTD_isError(result)) return std::unexpected(std::string(ZSTD_getErrorName(result)));
    // 0: the frame is decoded and flushed whole; whatever follows it is not read.
    if (result == 0) {
      ended_ = true;
    } else if (!progressed && consumed_ == compressed_.size()) {
      return std::unexpected(std::string(kIncompleteFrame));
    }
  }
  return output.pos;
}

std::expected<std::size_t, std::string> ZstdFrameReader::read(char* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    if (buffer_start_ < buffer_end_) {
      const std::size_t n = std::min(size - filled, buffer_end_ - buffer_start_);
      std::memcpy(out + filled, buffer_.data() + buffer_start_, n);
      buffer_start_ += n;
      filled += n;
      continue;
    }
    if (ended_) break;
    if (size - filled >= kDirectReadSize) {
      auto decoded = decode(out + filled, size - filled);
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      filled += *decoded;
    } else {
      if (buffer_.empty()) buffer_.resize(ZSTD_DStreamOutSize());
      auto decoded = decode(buffer_.data(), buffer_.size());
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      buffer_start_ = 0;
      buffer_end_ = *decoded;
    }
  }
  return filled;
}

}  // namespace vesk_update
