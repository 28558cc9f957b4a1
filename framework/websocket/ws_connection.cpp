/*
 * Forwards the operations of a connection handle to a shared core and reports Closed when the
 * handle holds none. Each coroutine copies the core pointer before it waits, so a handle moved
 * from or destroyed meanwhile leaves it a live core. Dropping or overwriting the handle abandons
 * the core first, even while such copies exist.
 */
#include "framework/websocket/ws_connection.h"

#include "framework/websocket/connection_core.h"

namespace vesk_websocket {
namespace {

WsError no_connection() { return WsError{WsErrorKind::Closed, "the connection is closed", std::nullopt}; }

}  // namespace

WsConnection::WsConnection(std::shared_ptr<detail::ConnectionCore> core) : core_(std::move(core)) {}

WsConnection& WsConnection::operator=(WsConnection&& other) noexcept {
  // Without this check a self-move would abandon the live connection and leave the handle empty.
  if (this != &other) {
    abandon();
    core_ = std::move(other.core_);
  }
  return *this;
}

WsConnection::~WsConnection() { abandon(); }

void WsConnection::abandon() {
  // Releasing the pointer alone would not end the connection while a suspended operation still
  // holds its own copy.
  if (core_) core_->abandon();
  core_.reset();
}

boost::asio::awaitable<std::expected<void, WsError>> WsConnection::send_text(std::string text) {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  co_return co_await core->send(false, std::move(text));
}

boost::asio::awaitable<std::expected<void, WsError>> WsConnection::send_binary(std::string bytes) {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  co_return co_await core->send(true, std::move(bytes));
}

boost::asio::awaitable<std::expected<void, WsError>> WsConnection::ping(std::string payload) {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  co_return co_await core->control(true, std::move(payload));
}

boost::asio::awaitable<std::expected<void, WsError>> WsConnection::pong(std::string payload) {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  co_return co_await core->control(false, std::move(payload));
}

boost::asio::awaitable<std::expected<void, WsError>> WsConnection::close(std::uint16_t code, std::string reason) {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  CloseReason frame{code, std::move(reason)};
  co_return co_await core->close(std::move(frame));
}

boost::asio::awaitable<std::expected<Incoming, WsError>> WsConnection::read() {
  if (!core_) co_return std::unexpected(no_connection());
  auto core = core_;
  co_return co_await core->read();
}

std::optional<std::expected<Incoming, WsError>> WsConnection::try_read() {
  // An empty handle yields a Closed error inside the optional, not an empty optional, so a polling
  // caller can tell it from nothing having arrived yet.
  if (!core_) return std::unexpected(no_connection());
  return core_->try_read();
}

std::string WsConnection::subprotocol() const { return core_ ? core_->subprotocol() : std::string(); }

}  // namespace vesk_websocket
