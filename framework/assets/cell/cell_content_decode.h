#pragma once
// A cell's content from the bytes between its frame's header and its checksum.
#include <cstdint>
#include <expected>
#include <span>

#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/cell_reader.h"

namespace vesk_assets::cell {

// Reads one CellContent from the front of `bytes`; bytes after it are not read. A failure
// releases whatever was read and names the first fault.
std::expected<CellContent, CellDecodeError> decode_cell_content(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::cell
