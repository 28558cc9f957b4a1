#pragma once
// A stand-in X server on 127.0.0.1 that speaks just enough of the protocol for Xlib to open a
// connection, and answers each request as a script says: a server that goes away at one chosen
// request, a point a real server's death only meets by chance.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk_platform::testing {

struct XRequest {
  std::uint8_t opcode = 0;
  std::uint8_t minor = 0;  // the second byte, an extension's minor opcode
  std::uint16_t sequence = 0;
  std::vector<std::uint8_t> bytes;  // the whole request

  // The name a QueryExtension asks for.
  std::string extension_name() const {
    if (bytes.size() < 8) return {};
    const std::size_t length = bytes[4] | (bytes[5] << 8);
    return std::string(bytes.begin() + 8, bytes.begin() + 8 + std::min(length, bytes.size() - 8));
  }
};

// What the server does with one request: send these bytes back, send nothing (a request
// without a reply), or hang up.
struct XAnswer {
  enum class Kind { Reply, Nothing, HangUp } kind = Kind::Nothing;
  std::vector<std::uint8_t> bytes;

  static XAnswer reply(std::vector<std::uint8_t> bytes) { return {Kind::Reply, std::move(bytes)}; }
  static XAnswer nothing() { return {}; }
  static XAnswer hang_up() { return {Kind::HangUp, {}}; }
};

// A reply's first 32 bytes with every field zero: for GetProperty no property, for
// QueryExtension an extension the server lacks, for GetInputFocus no focus.
inline std::vector<std::uint8_t> empty_reply(std::uint16_t sequence) {
  std::vector<std::uint8_t> reply(32, 0);
  reply[0] = 1;
  reply[2] = sequence & 0xff;
  reply[3] = sequence >> 8;
  return reply;
}

inline std::vector<std::uint8_t> extension_present_reply(std::uint16_t sequence, std::uint8_t opcode,
                                                         std::uint8_t first_event, std::uint8_t first_error) {
  auto reply = empty_reply(sequence);
  reply[8] = 1;
  reply[9] = opcode;
  reply[10] = first_event;
  reply[11] = first_error;
  return reply;
}

// XInput's GetExtensionVersion and XIQueryVersion answer alike: a version in bytes 8-11.
inline std::vector<std::uint8_t> version_reply(std::uint16_t sequence, std::uint8_t reply_type, std::uint16_t major,
                                               std::uint16_t minor) {
  auto reply = empty_reply(sequence);
  reply[1] = reply_type;
  reply[8] = major & 0xff;
  reply[9] = major >> 8;
  reply[10] = minor & 0xff;
  reply[11] = minor >> 8;
  reply[12] = 1;  // GetExtensionVersion's "present"; padding for XIQueryVersion
  return reply;
}

// The core requests Xlib sends while opening a connection that have replies; every other core
// request is answered with nothing.
inline XAnswer answer_core(const XRequest& request) {
  constexpr std::uint8_t kGetProperty = 20, kGetInputFocus = 43, kQueryExtension = 98;
  if (request.opcode == kGetProperty || request.opcode == kGetInputFocus || request.opcode == kQueryExtension) {
    return XAnswer::reply(empty_reply(request.sequence));
  }
  return XAnswer::nothing();
}

class ScriptedXServer {
 public:
  using Script = std::function<XAnswer(const XRequest&)>;

  // Listens on the first free display port from :40 up; one client, served on a thread.
  static std::unique_ptr<ScriptedXServer> start(Script script) {
    std::unique_ptr<ScriptedXServer> server(new ScriptedXServer(std::move(script)));
    server->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->listener_ < 0) return nullptr;
    for (int number = 40; number < 200; ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(server->listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        server->number_ = number;
        break;
      }
    }
    if (server->number_ < 0 || ::listen(server->listener_, 1) != 0) return nullptr;
    server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
    return server;
  }

  ScriptedXServer(const ScriptedXServer&) = delete;
  ScriptedXServer& operator=(const ScriptedXServer&) = delete;
  ~ScriptedXServer() {
    // Wakes an accept or a read still waiting.
    ::shutdown(listener_, SHUT_RDWR);
    if (const int client = client_; client >= 0) ::shutdown(client, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }

  std::string display() const { return "127.0.0.1:" + std::to_string(number_); }

 private:
  explicit ScriptedXServer(Script script) : script_(std::move(script)) {}

  bool read_exactly(std::uint8_t* into, std::size_t size) {
    while (size > 0) {
      const ssize_t got = ::read(client_, into, size);
      if (got <= 0) return false;
      into += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool write_all(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t put = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += static_cast<std::size_t>(put);
    }
    return true;
  }

  static void put16(std::vector<std::uint8_t>& to, std::uint16_t value) {
    to.push_back(value & 0xff);
    to.push_back(value >> 8);
  }
  static void put32(std::vector<std::uint8_t>& to, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) to.push_back((value >> shift) & 0xff);
  }

  // One 640×480 screen of depth 24 with one TrueColor visual, in the client's byte order ('l').
  static std::vector<std::uint8_t> setup_reply() {
    std::vector<std::uint8_t> body;
    put32(body, 12000000);    // release
    put32(body, 0x00200000);  // resource id base
    put32(body, 0x001fffff);  // resource id mask
    put32(body, 0);           // motion buffer
    put16(body, 4);           // vendor length
    put16(body, 65535);       // maximum request length
    body.insert(body.end(), {1, 1, 0, 0, 32, 32, 8, 255, 0, 0, 0, 0});  // roots, formats, orders, units, key codes, pad
    body.insert(body.end(), {'t', 'e', 's', 't'});
    body.insert(body.end(), {24, 32, 32, 0, 0, 0, 0, 0});  // pixmap format
    put32(body, 0x100);       // root window
    put32(body, 0x20);        // default colormap
    put32(body, 0xffffff);    // white
    put32(body, 0);           // black
    put32(body, 0);           // current input mask
    put16(body, 640);
    put16(body, 480);
    put16(body, 169);
    put16(body, 127);
    put16(body, 1);
    put16(body, 1);
    put32(body, 0x21);        // root visual
    body.insert(body.end(), {0, 0, 24, 1});  // backing store, save unders, depth, depths
    body.insert(body.end(), {24, 0, 1, 0, 0, 0, 0, 0});  // depth 24 with one visual
    put32(body, 0x21);
    body.insert(body.end(), {4, 8});  // TrueColor, bits per RGB
    put16(body, 256);
    put32(body, 0xff0000);
    put32(body, 0x00ff00);
    put32(body, 0x0000ff);
    put32(body, 0);
    std::vector<std::uint8_t> reply{1, 0};
    put16(reply, 11);
    put16(reply, 0);
    put16(reply, static_cast<std::uint16_t>(body.size() / 4));
    reply.insert(reply.end(), body.begin(), body.end());
    return reply;
  }

  void serve() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    client_ = client;
    std::array<std::uint8_t, 12> prefix{};
    if (!read_exactly(prefix.data(), prefix.size())) return;
    const auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    std::vector<std::uint8_t> authorization(padded(prefix[6] | (prefix[7] << 8)) + padded(prefix[8] | (prefix[9] << 8)));
    if (!read_exactly(authorization.data(), authorization.size()) || !write_all(setup_reply())) return;
    std::uint16_t sequence = 0;
    while (true) {
      XRequest request;
      request.bytes.resize(4);
      if (!read_exactly(request.bytes.data(), 4)) return;
      const std::size_t length = 4 * std::size_t(request.bytes[2] | (request.bytes[3] << 8));
      if (length < 4) return;  // a big request: never enabled here
      request.bytes.resize(length);
      if (!read_exactly(request.bytes.data() + 4, length - 4)) return;
      request.opcode = request.bytes[0];
      request.minor = request.bytes[1];
      request.sequence = ++sequence;
      const XAnswer answer = script_(request);
      if (answer.kind == XAnswer::Kind::HangUp) {
        ::shutdown(client_, SHUT_RDWR);
        return;
      }
      if (answer.kind == XAnswer::Kind::Reply && !write_all(answer.bytes)) return;
    }
  }

  Script script_;
  int listener_ = -1;
  int number_ = -1;
  std::atomic<int> client_{-1};
  std::thread thread_;
};

}  // namespace vesk_platform::testing
