#pragma once
// Byte-level UTF-8 tests shared by the editor's storage, edit and offset code.

namespace vesk_ui {

// Whether `byte` continues a UTF-8 character (10xxxxxx) rather than starting one.
inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace vesk_ui
