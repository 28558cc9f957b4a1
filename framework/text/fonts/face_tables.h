#pragma once
// A face's tables through HarfBuzz, whose face object is safe to read from several threads. The
// bytes are borrowed from the face's shared buffer, never copied.
#include <hb.h>

#include <cstdint>
#include <memory>
#include <span>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct HbFaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct HbBlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
using HbFace = std::unique_ptr<hb_face_t, HbFaceDeleter>;
using HbBlob = std::unique_ptr<hb_blob_t, HbBlobDeleter>;

// The HarfBuzz face of a face of the buffer; the buffer must outlive it.
HbFace open_hb_face(const FontBytes& data, std::uint32_t index);

// A table's blob (empty when the face has none) and a view of its bytes.
class FaceTable {
 public:
  FaceTable(hb_face_t* face, const char (&tag)[5]);
  std::span<const std::uint8_t> bytes() const;

 private:
  HbBlob blob_;
};

}  // namespace vesk_text
