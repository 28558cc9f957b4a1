#pragma once
// The host as the dictation service sees it in a windowed run: each operation is posted to the
// host's event sink, so any thread may call it.
#include "app/service/host_control.h"
#include "framework/app/app_loop/event_sink.h"

namespace murmel_main {

class SinkHostControl final : public murmel_app::HostControl {
 public:
  explicit SinkHostControl(vesk_app::AppEventSink sink) : sink_(std::move(sink)) {}
  bool attached() override { return true; }
  void show_overlay() override;
  void hide_overlay() override;
  void open_main_window() override;
  // The interface language reaches the windows through the shared UI state.
  void set_interface_language(murmel::InterfaceLanguage) override {}
  void set_dock_icon_visible(bool visible) override;
  // The tray follows the shared UI state on its own thread.
  void refresh_menu(bool, murmel::InterfaceLanguage) override {}
  void service_ended() override;

 private:
  vesk_app::AppEventSink sink_;
};

}  // namespace murmel_main
