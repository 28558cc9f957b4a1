#pragma once
// A private D-Bus session bus for one test, started under dbus-run-session, optionally with a
// gnome-keyring Secret Service whose login keyring is created and unlocked with a password given
// on its standard input. Everything it starts is ended when it is destroyed; its daemons keep their
// files in a scratch folder of their own.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/testing/scratch_dir.h"

#include "framework/testing/real_components.h"

namespace vesk_testing {

struct DbusSessionOptions {
  bool secret_service = false;  // start gnome-keyring-daemon with the secrets component
  std::string keyring_password = "murmel-test-keyring";
  // How long the bus and the daemon may take to come up before the start counts as failed.
  std::chrono::seconds start_limit{60};
};

class DbusSession {
 public:
  // Fails with a text saying what could not be started.
  static std::expected<std::unique_ptr<DbusSession>, std::string> start(DbusSessionOptions options = {});
  ~DbusSession();
  DbusSession(const DbusSession&) = delete;
  DbusSession& operator=(const DbusSession&) = delete;

  // The bus address, for DBUS_SESSION_BUS_ADDRESS or a store's own connection.
  const std::string& address() const { return address_; }
  // Locks the keyring's default collection through the Secret Service, as a screen lock does.
  std::expected<void, std::string> lock_default_collection() const;
  // Runs a command with this bus as the session bus; answers its exit status (-1 when it could
  // not run or did not exit normally).
  int run(const std::vector<std::string>& argv) const;
  // The same with `input` on the command's standard input (closed after it), as a user would type
  // a secret into a tool that asks for one.
  int run(const std::vector<std::string>& argv, std::string_view input) const;

 private:
  DbusSession() = default;

  ScratchDir dir_{"murmel-dbus"};
  pid_t group_ = -1;      // dbus-run-session, leader of the process group of everything started
  int lifeline_fd_ = -1;  // everything started ends when this is closed
  std::string address_;
};

// Makes `address` this process's session bus (DBUS_SESSION_BUS_ADDRESS) for its lifetime, for code
// that reaches the bus through GLib's shared connection; the former value comes back at the end.
// GLib reads the variable whenever it has no live shared connection, so code under test must drop
// its connection before this ends.
class ScopedSessionBus {
 public:
  explicit ScopedSessionBus(const std::string& address);
  ~ScopedSessionBus();
  ScopedSessionBus(const ScopedSessionBus&) = delete;
  ScopedSessionBus& operator=(const ScopedSessionBus&) = delete;

 private:
  std::optional<std::string> former_;
};


}  // namespace vesk_testing
