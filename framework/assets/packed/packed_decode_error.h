#pragma once
// Why a packed body did not read. The texts are fixed: cache diagnostics and the packed model
// file's messages show them, and the cell content reader reports a variant out of range with the
// same wording.
#include <cstdint>
#include <string_view>

namespace vesk_assets::packed {

enum class PackedDecodeError : std::uint8_t { UnexpectedEnd, BadVarint, BadBool, BadUtf8, BadOption, Custom };

std::string_view to_string(PackedDecodeError error);

}  // namespace vesk_assets::packed
