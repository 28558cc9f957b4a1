/*
 * Decodes a refused answer's body before cutting it, so the limit counts characters and not bytes.
 */
#include "framework/websocket/ws_error.h"

#include "framework/base/utf8.h"

namespace vesk_websocket {

std::string RefusedUpgrade::body_text(std::size_t max_chars) const {
  return vesk::truncate_chars(vesk::utf8_lossy(body), max_chars);
}

std::string to_string(const WsError& error) { return error.message; }

}  // namespace vesk_websocket
