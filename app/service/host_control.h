#pragma once
// The dictation service's handle on the application host. Any thread may call it; the desktop
// host posts each operation to its event loop.
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

#include "core/settings/settings.h"

namespace murmel_app {

class HostControl {
 public:
  virtual ~HostControl() = default;

  // Whether a user interface is attached to the service (the desktop application: always).
  virtual bool attached() = 0;
  virtual void show_overlay() = 0;
  virtual void hide_overlay() = 0;
  virtual void open_main_window() = 0;
  virtual void set_interface_language(murmel::InterfaceLanguage language) = 0;
  virtual void set_dock_icon_visible(bool visible) = 0;
  virtual void refresh_menu(bool signed_in, murmel::InterfaceLanguage language) = 0;
  // The service thread has ended; the host may end its loop.
  virtual void service_ended() = 0;
};

// One call made on an InProcessHostControl.
struct HostCall {
  struct Attached {
    bool operator==(const Attached&) const = default;
  };
  struct ShowOverlay {
    bool operator==(const ShowOverlay&) const = default;
  };
  struct HideOverlay {
    bool operator==(const HideOverlay&) const = default;
  };
  struct OpenMainWindow {
    bool operator==(const OpenMainWindow&) const = default;
  };
  struct SetInterfaceLanguage {
    murmel::InterfaceLanguage language = murmel::InterfaceLanguage::EnUs;
    bool operator==(const SetInterfaceLanguage&) const = default;
  };
  struct SetDockIconVisible {
    bool visible = false;
    bool operator==(const SetDockIconVisible&) const = default;
  };
  struct RefreshMenu {
    bool signed_in = false;
    murmel::InterfaceLanguage language = murmel::InterfaceLanguage::EnUs;
    bool operator==(const RefreshMenu&) const = default;
  };
  struct ServiceEnded {
    bool operator==(const ServiceEnded&) const = default;
  };

  using Kind = std::variant<Attached, ShowOverlay, HideOverlay, OpenMainWindow, SetInterfaceLanguage,
                            SetDockIconVisible, RefreshMenu, ServiceEnded>;
  Kind kind;

  bool operator==(const HostCall&) const = default;
};

// A host without windows, for the service's tests and a headless run: it records every call in
// order and answers `attached` as it was told.
class InProcessHostControl final : public HostControl {
 public:
  explicit InProcessHostControl(bool attached) : attached_(attached) {}

  // Runs on the calling thread after each call is recorded, outside the record's lock.
  void set_on_call(std::function<void(const HostCall&)> on_call);
  std::vector<HostCall> calls() const;

  bool attached() override;
  void show_overlay() override;
  void hide_overlay() override;
  void open_main_window() override;
  void set_interface_language(murmel::InterfaceLanguage language) override;
  void set_dock_icon_visible(bool visible) override;
  void refresh_menu(bool signed_in, murmel::InterfaceLanguage language) override;
  void service_ended() override;

 private:
  void record(HostCall call);

  const bool attached_;
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::function<void(const HostCall&)> on_call_;
};

}  // namespace murmel_app
