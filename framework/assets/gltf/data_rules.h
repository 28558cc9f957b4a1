#pragma once
// The reading rules every glTF document record follows, declared once.
//
// Value kinds, as record members, and how a wrong value is named in messages:
//   index          Index (u64), field marked .as_usize()    "usize"
//   unsigned       std::uint32_t                             "u32"
//   float          float (any JSON number, nearest f32)      "f32"
//   flag           bool                                      "a boolean"
//   text           std::string                               "a string"
//   list of R      std::vector<R>                            "a sequence"
//   N floats       std::array<float, N>                      "an array of length N"
//   extension map  ExtensionMap                              "a map"
//   record R       R with a JsonRecord declaration           "struct R"
// Null is accepted only by an optional field (std::optional member, field made with optional()).
//
// Object form: keys match exactly and case-sensitively; a listed key seen twice fails with
// "duplicate field `k`"; an unlisted key has its value read as well-formed JSON and dropped;
// after "}" the first required field not seen, in declaration order, fails with "missing field
// `k`". Array form: the values in declaration order; when the array ends, defaulted fields take
// their default and the first required or optional field left fails with "invalid length <p>,
// expected struct R with <k> elements", p being that field's position counted from 0 (defaulted
// fields before it included); an array longer than the record fails with "trailing characters"
// when read from text. Read from a tree (the extension records), the members come in ascending
// key order, each once, and a long array fails with "invalid length <n>, expected fewer elements
// in array".
//
// Where two descriptions of the array form differ (one counts the values read, the other the
// position of the failing field), the position is what is reported: they part only where
// defaults stand before that field, as in a root array of one value, which fails with 13.
#include <cstdint>

namespace vesk_assets::gltf {

// A position in one of the document's lists.
using Index = std::uint64_t;

// The record rules shared by every document record: each JsonRecord<R> of this module derives
// from it, so that an optional field is never left out at the end of the array form.
struct DocumentRecordRules {
  static constexpr bool strict_array_form = true;
};

}  // namespace vesk_assets::gltf
