#pragma once
// XInput 2 on one connection, asked for so that a server going away halfway through leaves no
// half-built record behind in libXi.
#include <atomic>
#include <optional>

// Xlib's own header defines macros such as None and Bool; callers include it where they need it.
typedef struct _XDisplay Display;

namespace vesk_platform::x11 {

struct XInputVersion {
  int opcode = 0;  // the extension's major opcode, which its events carry
  int major = 0;
  int minor = 0;
};

// Tells the server this client speaks XInput `major`.`minor` and gives the version both speak,
// or nullopt when the server has no XInput 2 or the connection is lost while asking (`lost` is
// set then). A client's version is fixed by its first query, so a connection asks once.
std::optional<XInputVersion> query_xinput2(Display* display, std::atomic<bool>& lost, int major, int minor);

}  // namespace vesk_platform::x11
