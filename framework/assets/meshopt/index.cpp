/*
 * Decodes two kinds of compressed index stream into 16-bit or 32-bit little-endian indices. Each
 * entry point first checks width, count, stream length, header and version, then runs a loop
 * instantiated for the index width. The vector-returning functions do these checks before
 * allocating and then hand over to the versions that fill a caller's block, which check again
 * because they can also be called directly. The loops test the read position once per triangle or
 * index, relying on the fixed tail of the stream to absorb the longest read that may follow.
 */
#include "framework/assets/meshopt/index.h"

#include <array>
#include <bit>
#include <cstring>

#include "framework/base/little_endian.h"

namespace vesk_assets::meshopt {
namespace {

// Besides being looked up, the table at the end of the stream is the slack for the triangle loop.
// One triangle reads at most 1 + 3 * 5 = 16 bytes, so starting at or before the table it stays
// inside the stream. Shrinking this value would break that bound.
constexpr std::size_t kIndexTableBytes = 16;
// A varint has at most 5 bytes. One that starts before the tail needs no more than these 4 extra
// bytes.
constexpr std::size_t kSequenceTailBytes = 4;

// Maps 0, 1, 2, 3 to 0, -1, 1, -2, with negative values as wrapped unsigned numbers, so adding the
// result to an index modulo 2^32 moves it backwards.
std::uint32_t unzigzag_index(std::uint32_t v) { return (v >> 1) ^ (0u - (v & 1u)); }

std::expected<void, MeshoptError> check_index_header(StreamKind kind, std::uint8_t header, unsigned magic) {
  // The high four bits name the codec and the low four the version: 0xE1 is an index buffer stream
  // of version 1.
  if ((header >> 4) != magic) return std::unexpected(MeshoptError{MeshoptError::BadHeader{kind, header}});
  const unsigned version = header & 0x0F;
  if (version > 1) return std::unexpected(MeshoptError{MeshoptError::Version{kind, version}});
  return {};
}

// The tests that need no output: length (first), header, version.
std::expected<void, MeshoptError> check_index_buffer_stream(std::size_t count, std::span<const std::uint8_t> stream) {
  // The first test must come before the subtraction, which would otherwise wrap for a short
  // stream. Two triangles need at least 1 + 2 + 16 = 19 bytes.
  if (stream.size() < kIndexTableBytes + 1 || (stream.size() - kIndexTableBytes - 1) < count / 3) {
    return std::unexpected(MeshoptError{MeshoptError::Truncated{StreamKind::IndexBuffer}});
  }
  return check_index_header(StreamKind::IndexBuffer, stream[0], 0xE);
}

std::expected<void, MeshoptError> check_index_sequence_stream(std::size_t count,
                                                              std::span<const std::uint8_t> stream) {
  if (stream.size() < kSequenceTailBytes + 1 || (stream.size() - kSequenceTailBytes - 1) < count) {
    return std::unexpected(MeshoptError{MeshoptError::Truncated{StreamKind::IndexSequence}});
  }
  return check_index_header(StreamKind::IndexSequence, stream[0], 0xD);
}

// A ring of the 16 most recent entries; "k back" is the entry pushed k pushes before the latest.
template <class Entry>
struct IndexRing {
  // Left without an initial value, so the user of the ring must fill it before looking anything
  // up.
  std::array<Entry, 16> entries;
  // The slot the next push writes. The lookups subtract from it and mask with 15, so wrapping
  // below zero still lands on the right slot: at position 0, back(0) reads slot 15.
  std::size_t position = 0;
  const Entry& back(std::size_t k) const { return entries[(position - 1 - k) & 15]; }
  // Counts from the next free slot instead of the latest entry, so at_offset(1) is the same entry
  // as back(0).
  const Entry& at_offset(std::size_t offset) const { return entries[(position - offset) & 15]; }
  void push(const Entry& e) {
    entries[position] = e;
    position = (position + 1) & 15;
  }
  // Stores always but keeps the entry only when asked; the slot is the next push's either way.
  void push_if(const Entry& e, bool keep) {
    // A write that is not kept lands in the oldest slot, 16 behind. The triangle decoder looks
    // back at most 15 slots, so it does not see it.
    entries[position] = e;
    position = (position + (keep ? 1 : 0)) & 15;
  }
};

struct IndexEdge {
  std::uint32_t first;
  std::uint32_t second;
};

template <std::size_t Width>
void write_index_as(std::uint8_t* out, std::size_t index, std::uint32_t value) {
  std::uint8_t* p = out + index * Width;
  if constexpr (Width == 2) {
    vesk::store_le(p, static_cast<std::uint16_t>(value));
  } else {
    vesk::store_le(p, value);
  }
}

// Does no bounds check; the callers' position tests and the stream tail provide the room. The
// bytes 0xAC 0x02 give 44 + (2 << 7) = 300, and the loop ends after the fifth byte even if its
// continuation bit is set.
std::uint32_t read_index_varint_at(const std::uint8_t* data, std::size_t& position) {
  std::uint32_t value = 0;
  for (unsigned k = 0; k < 5; ++k) {
    const std::uint8_t byte = data[position++];
    value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * k);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

template <std::size_t Width>
std::expected<void, MeshoptError> decode_index_triangles(std::uint8_t* out, std::size_t count,
                                                   std::span<const std::uint8_t> stream) {
  const std::uint8_t* data = stream.data();
  const unsigned version = data[0] & 0x0F;
  // Version 1 takes the codes 13 and 14 out of the vertex lookups and uses them for "one below"
  // and "one above" the last explicit index.
  const std::size_t fec_limit = version == 0 ? 15 : 13;
  const std::size_t triangles = count / 3;
  const std::uint8_t* codes = data + 1;
  // The stream holds one code byte per triangle first, then the extra data, then the table. Codes
  // are read by triangle number and the extra data through this position.
  std::size_t position = 1 + triangles;
  const std::size_t limit = stream.size() - kIndexTableBytes;
  const std::uint8_t* table = data + limit;
  IndexRing<IndexEdge> edges;
  // An early code may refer to an entry that was not pushed yet; it then reads this fill value
  // instead of an indeterminate one.
  edges.entries.fill({~0u, ~0u});
  IndexRing<std::uint32_t> vertices;
  vertices.entries.fill(~0u);
  std::uint32_t next = 0;
  std::uint32_t last = 0;
  for (std::size_t t = 0; t < triangles; ++t) {
    if (position > limit) return std::unexpected(MeshoptError{MeshoptError::Truncated{StreamKind::IndexBuffer}});
    const std::uint8_t code = codes[t];
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
    // Codes below 0xF0 build the triangle on a recent edge. The high four bits select the edge and
    // the low four say where the third corner comes from.
    if (code < 0xF0) {
      const std::size_t fe = code >> 4;
      const std::size_t fec = code & 15;
      const IndexEdge edge = edges.back(fe);
      a = edge.first;
      b = edge.second;
      if (fec < fec_limit) {
        // Zero stands for the next unused vertex number, so the lookup below starts at 1, the
        // entry before the latest.
        if (fec == 0) {
          c = next++;
          vertices.push(c);
        } else {
          c = vertices.back(fec);
        }
      } else {
        c = fec == 15 ? last + unzigzag_index(read_index_varint_at(data, position)) : fec == 13 ? last - 1 : last + 1;
        last = c;
        vertices.push(c);
      }
      // Edges are stored reversed because a neighbour with the same winding runs along the shared
      // edge the other way. The edge a-b came out of the ring and is not pushed again.
      edges.push({c, b});
      edges.push({a, c});
    } else {
      std::uint8_t aux;
      const bool explicit_codes = code >= 0xFE;
      if (explicit_codes) {
        aux = data[position++];
        // An explicit zero byte restarts the numbering of new vertices, and this must happen
        // before a, b or c takes a number.
        if (aux == 0) next = 0;
      } else {
        aux = table[code & 15];
      }
      const std::size_t feb = aux >> 4;
      const std::size_t fec = aux & 15;
      const bool read_a = code == 0xFF;
      // Only an explicit byte gives the value 15 the meaning of a varint; from the table it is an
      // ordinary lookup 15 slots back.
      const bool read_b = explicit_codes && feb == 15;
      const bool read_c = explicit_codes && fec == 15;
      // All new numbers and ring lookups are resolved before anything is pushed, so the offsets
      // count from the ring as the previous triangle left it.
      a = read_a ? 0 : next++;
      b = read_b ? 0 : feb == 0 ? next++ : vertices.at_offset(feb);
      c = read_c ? 0 : fec == 0 ? next++ : vertices.at_offset(fec);
      // The varints are stored in the order a, b, c, and each is a delta from the explicit index
      // before it, so these three lines cannot be reordered.
      if (read_a) last = a = last + unzigzag_index(read_index_varint_at(data, position));
      if (read_b) last = b = last + unzigzag_index(read_index_varint_at(data, position));
      if (read_c) last = c = last + unzigzag_index(read_index_varint_at(data, position));
      vertices.push(a);
      // A corner found in the ring is not kept a second time, as that would shift every later
      // offset.
      vertices.push_if(b, feb == 0 || read_b);
      vertices.push_if(c, fec == 0 || read_c);
      edges.push({b, a});
      edges.push({c, b});
      edges.push({a, c});
    }
    write_index_as<Width>(out, 3 * t, a);
    write_index_as<Width>(out, 3 * t + 1, b);
    write_index_as<Width>(out, 3 * t + 2, c);
  }
  // Catches both unused bytes before the table and a last triangle whose reads ran into it.
  if (position != limit) return std::unexpected(MeshoptError{MeshoptError::LengthMismatch{StreamKind::IndexBuffer}});
  return {};
}

template <std::size_t Width>
std::expected<void, MeshoptError> decode_index_runs(std::uint8_t* out, std::size_t count,
                                                  std::span<const std::uint8_t> stream) {
  const std::uint8_t* data = stream.data();
  std::size_t position = 1;
  const std::size_t limit = stream.size() - kSequenceTailBytes;
  std::array<std::uint32_t, 2> bases{0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    if (position >= limit) return std::unexpected(MeshoptError{MeshoptError::Truncated{StreamKind::IndexSequence}});
    const std::uint32_t v = read_index_varint_at(data, position);
    // The lowest bit picks one of two running bases and the rest is a zigzag delta to it. The
    // values 20, 5, 2 decode to 5, 1, 4: base 0 rises by 5, base 1 by 1, then base 0 falls by 1.
    std::uint32_t& base = bases[v & 1];
    base += unzigzag_index(v >> 1);
    write_index_as<Width>(out, i, base);
  }
  if (position != limit) {
    return std::unexpected(MeshoptError{MeshoptError::LengthMismatch{StreamKind::IndexSequence}});
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, MeshoptError> bad_index_width(MeshoptMode mode, std::size_t width) {
  return std::unexpected(MeshoptError{MeshoptError::BadStride{mode, width}});
}

}  // namespace

std::expected<void, MeshoptError> decode_index_buffer_into(std::span<std::uint8_t> output, std::size_t width,
                                                           std::span<const std::uint8_t> stream) {
  if (width != 2 && width != 4) return std::unexpected(MeshoptError{MeshoptError::BadStride{MeshoptMode::Triangles, width}});
  // Rounds down, so bytes after the last whole index are left unwritten.
  const std::size_t count = output.size() / width;
  if (count % 3 != 0) return std::unexpected(MeshoptError{MeshoptError::TriangleCount{count}});
  if (auto ok = check_index_buffer_stream(count, stream); !ok) return ok;
  return width == 2 ? decode_index_triangles<2>(output.data(), count, stream)
                    : decode_index_triangles<4>(output.data(), count, stream);
}

std::expected<void, MeshoptError> decode_index_sequence_into(std::span<std::uint8_t> output, std::size_t width,
                                                             std::span<const std::uint8_t> stream) {
  if (width != 2 && width != 4) return std::unexpected(MeshoptError{MeshoptError::BadStride{MeshoptMode::Indices, width}});
  const std::size_t count = output.size() / width;
  if (auto ok = check_index_sequence_stream(count, stream); !ok) return ok;
  return width == 2 ? decode_index_runs<2>(output.data(), count, stream) : decode_index_runs<4>(output.data(), count, stream);
}

std::expected<std::vector<std::uint8_t>, MeshoptError> decode_index_buffer(std::size_t count, std::size_t width,
                                                                          std::span<const std::uint8_t> stream) {
  if (width != 2 && width != 4) return bad_index_width(MeshoptMode::Triangles, width);
  if (count % 3 != 0) return std::unexpected(MeshoptError{MeshoptError::TriangleCount{count}});
  if (auto ok = check_index_buffer_stream(count, stream); !ok) return std::unexpected(ok.error());
  // The length test above ties `count` to the stream: at most 12 output bytes per stream byte.
  std::vector<std::uint8_t> output(count * width);
  if (auto ok = decode_index_buffer_into(output, width, stream); !ok) return std::unexpected(ok.error());
  return output;
}

std::expected<std::vector<std::uint8_t>, MeshoptError> decode_index_sequence(std::size_t count, std::size_t width,
                                                                            std::span<const std::uint8_t> stream) {
  if (width != 2 && width != 4) return bad_index_width(MeshoptMode::Indices, width);
  if (auto ok = check_index_sequence_stream(count, stream); !ok) return std::unexpected(ok.error());
  // The length test above ties `count` to the stream: at most 4 output bytes per stream byte.
  std::vector<std::uint8_t> output(count * width);
  if (auto ok = decode_index_sequence_into(output, width, stream); !ok) return std::unexpected(ok.error());
  return output;
}

std::uint32_t read_index_varint(std::span<const std::uint8_t> stream, std::size_t& position) {
  return read_index_varint_at(stream.data(), position);
}

// Any width other than 2 writes four bytes. The index is not checked against the output, so the
// caller must make sure it fits.
void write_index(std::span<std::uint8_t> output, std::size_t index, std::size_t width, std::uint32_t value) {
  if (width == 2) {
    write_index_as<2>(output.data(), index, value);
  } else {
    write_index_as<4>(output.data(), index, value);
  }
}

}  // namespace vesk_assets::meshopt
