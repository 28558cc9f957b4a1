/*
 * Puts HarfBuzz's reference-counted faces and table blobs under owners that release them, and
 * lends out a table's bytes as a span that must not outlive its FaceTable.
 */
#include "framework/text/fonts/face_tables.h"

namespace vesk_text {

HbFace open_hb_face(const FontBytes& data, std::uint32_t index) {
  HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(data->data()), static_cast<unsigned>(data->size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  // The face holds its own reference to the blob, so the local one may go at return.
  return HbFace(hb_face_create(blob.get(), index));
}

FaceTable::FaceTable(hb_face_t* face, const char (&tag)[5])
    : blob_(hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]))) {}

std::span<const std::uint8_t> FaceTable::bytes() const {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob_.get(), &length);
  if (data == nullptr) return {};
  return {reinterpret_cast<const std::uint8_t*>(data), length};
}

}  // namespace vesk_text
