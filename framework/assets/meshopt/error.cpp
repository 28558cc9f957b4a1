/*
 * Turns a decode failure held as data into the sentence a user reads. Each failure is one
 * alternative of a variant carrying only the values its message needs, and the text is built only
 * when to_string is called. The decoders can therefore return and compare errors without
 * formatting anything. The formatter in the header goes through the same function, so both routes
 * print the same text.
 */
#include "framework/assets/meshopt/error.h"

namespace vesk_assets::meshopt {
namespace {

// Merges the lambdas into one overload set for std::visit. There is no catch-all overload, so
// adding an alternative to the variant without a lambda for it stops the build.
template <class... Ts>
struct MeshoptErrorVisitor : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string_view stream_kind_name(StreamKind kind) {
  switch (kind) {
    case StreamKind::Vertex: return "vertex";
    case StreamKind::IndexBuffer: return "index buffer";
    case StreamKind::IndexSequence: return "index sequence";
  }
  // Reached only when the value is none of the three enumerators, for example after a cast from an
  // integer.
  return "vertex";
}

std::string to_string(const MeshoptError& error) {
  using E = MeshoptError;
  return std::visit(
      MeshoptErrorVisitor{
          [](const E::BadStride& e) {
            return fmt::format(
                "meshopt {} buffer view has byteStride {}; attributes need a multiple of 4 up to 256, indices need 2 or 4",
                e.mode, e.stride);
          },
          [](const E::TriangleCount& e) {
            return fmt::format("meshopt triangle buffer view has count {}, which is not a multiple of 3", e.count);
          },
          [](const E::FilterOnIndices& e) {
            return fmt::format("meshopt filter {} is only valid on ATTRIBUTES buffer views, not {}", e.filter, e.mode);
          },
          [](const E::FilterStride& e) {
            return fmt::format("meshopt filter {} does not accept byteStride {}", e.filter, e.stride);
          },
          [](const E::BadHeader& e) {
            // The byte is padded to two hex digits, so a header of 5 prints as 0x05.
            return fmt::format(
                "meshopt stream header byte 0x{:02x} is not a {} stream; re-encode the buffer view with meshoptimizer",
                e.header, stream_kind_name(e.kind));
          },
          [](const E::Version& e) {
            return fmt::format("meshopt {} stream version {} is newer than this decoder supports (max 1)",
                               stream_kind_name(e.kind), e.version);
          },
          [](const E::Truncated& e) { return fmt::format("meshopt {} stream is truncated", stream_kind_name(e.kind)); },
          [](const E::LengthMismatch& e) {
            return fmt::format(
                "meshopt {} stream has trailing or missing bytes after decoding; the buffer view length does not "
                "match its count/stride",
                stream_kind_name(e.kind));
          },
          [](const E::BadChannel& e) {
            return fmt::format("meshopt vertex stream declares an unknown channel encoding {}", e.channel);
          },
      },
      error.kind);
}

}  // namespace vesk_assets::meshopt
