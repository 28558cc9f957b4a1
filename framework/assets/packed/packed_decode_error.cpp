/*
 * Maps each decode error to a string literal, so the returned view stays valid for the whole
 * program and needs no copy.
 */
#include "framework/assets/packed/packed_decode_error.h"

namespace vesk_assets::packed {

std::string_view to_string(PackedDecodeError error) {
  switch (error) {
    case PackedDecodeError::UnexpectedEnd: return "Hit the end of buffer, expected more data";
    case PackedDecodeError::BadVarint: return "Found a varint that didn't terminate. Is the usize too big for this platform?";
    case PackedDecodeError::BadBool: return "Found a bool that wasn't 0 or 1";
    case PackedDecodeError::BadUtf8: return "Tried to parse invalid utf-8";
    case PackedDecodeError::BadOption: return "Found an Option discriminant that wasn't 0 or 1";
    case PackedDecodeError::Custom: return "Serde Deserialization Error";
  }
  // Only a value cast from outside the enumerators gets here, and it reads the same as Custom.
  return "Serde Deserialization Error";
}

}  // namespace vesk_assets::packed
