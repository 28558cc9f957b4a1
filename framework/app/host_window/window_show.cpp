/*
 * Shows and hides the loop's windows, creating the native window at its first show, and reports
 * the changes as application events. A show creates or reshows the window, then starts a fade-in
 * or turns a running fade-out around. A hide either finishes at once or leaves a fade-out in the
 * slot, which `advance_window_fade` moves on tick by tick until `complete_window_fade` finishes
 * the hide. That completion has no access to the loop, so it marks the hidden event as pending for
 * later posting. `visible` stays true until the hide is finished.
 */
#include "framework/app/host_window/window_show.h"

#include <fmt/format.h>

#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/host_window/redraw_interval.h"
#include "framework/app/host_window/window_placement.h"
#include "framework/app/shell/main_queue.h"
#include "framework/base/fatal.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

using std::chrono::steady_clock;

// An index out of range is a caller's mistake and ends in `vesk::fatal` rather than in a returned
// error.
HostWindow& window_at(AppLoop& loop, std::size_t index) {
  if (index >= loop.windows.size()) {
    vesk::fatal(fmt::format("window index {} is beyond the {} windows of the loop", index, loop.windows.size()));
  }
  return loop.windows[index];
}

bool is_overlay(const HostWindow& window) { return window.spec.overlay.has_value(); }

void post_pending_hidden(AppLoop& loop, HostWindow& window) {
  if (!window.hidden_event_pending) return;
  // Cleared before posting, because the handler runs inside the post; a handler that leads back
  // here must not send the event twice.
  window.hidden_event_pending = false;
  post_app_event(loop, AppEvent{WindowHidden{window.name}});
}

WindowRequest request_for(const AppLoop& loop, const HostWindow& window) {
  const PointSize size{static_cast<double>(window.spec.width), static_cast<double>(window.spec.height)};
  if (is_overlay(window)) return overlay_window_request(window.spec.title, size);
  // Only a backdrop the platform can put behind the window needs its pixels' alpha; a window whose
  // backdrop will be refused draws opaque, and an opaque visual is what every presenter offers.
  const bool transparent = window.spec.backdrop.has_value() && loop.styling && loop.styling->offers_backdrops();
  return ordinary_window_request(window.spec.title, size, window.spec.resizable, transparent);
}

void attach_accessibility(AppLoop& loop, ShellEventLoop& event_loop, HostWindow& window) {
  if (!loop.accessibility_adapters) return;
  // Either the factory or the adapter it makes may be absent; both cases leave the window without
  // accessibility and are no error.
  auto adapter = loop.accessibility_adapters();
  if (!adapter) return;
  // A failure has been reported by the attachment; the window goes on without accessibility.
  window.accessibility = attach_accessibility_adapter(event_loop.main_queue(), window.native_window, std::move(adapter));
}

// True when the backdrop was applied.
bool install_backdrop(AppLoop& loop, ShellEventLoop& event_loop, HostWindow& window) {
  // Needs a backdrop in the spec; the caller checks for one.
  const BackdropStyle style = *window.spec.backdrop;
  // The preset error is the one reported when the loop has no styling; the branches below replace
  // it.
  std::expected<void, std::string> installed = std::unexpected(std::string(kBackdropNoView));
  if (!event_loop.main_queue().on_main_thread()) {
    installed = std::unexpected(std::string(kBackdropNotOnMainThread));
  } else if (loop.styling) {
    installed = loop.styling->install_backdrop(window.native_window,
                                                backdrop_material(style, window.spec.corner_radius));
  }
  if (installed) return true;
  const auto line = fmt::format("vesk: window `{}`: window material {} is unavailable: {}; the window stays opaque\n",
                                window.name, window_material_name(static_cast<WindowMaterial>(style)),
                                installed.error());
  vesk::diagnostic(line);
  return false;
}

std::expected<void, std::string> create_native_window(AppLoop& loop, HostWindow& window, ShellEventLoop& event_loop) {
  auto created = event_loop.create_window(request_for(loop, window));
  if (!created) return std::unexpected(fmt::format("window `{}` create: {}", window.name, created.error()));
  NativeWindow native = std::move(*created);
  // The adapter refuses a window that was ever shown, so it goes on while this one is hidden.
  window.native_window = native;
  // Needs `window.native_window` to be set already, since the attachment reads it from there.
  attach_accessibility(loop, event_loop, window);

  if (is_overlay(window)) {
    std::expected<void, std::string> panel = std::unexpected(std::string(kOverlayHasNoWindow));
    if (loop.styling && ns_window_of(native)) panel = loop.styling->make_overlay_panel(native, window.click_through);
    if (!panel) {
      // An overlay that cannot become a panel is undone, adapter first and window second. With
      // `native_window` empty again, the next show tries the whole creation anew.
      window.accessibility.reset();
      window.native_window.reset();
      return std::unexpected(panel.error());
    }
  }

  bool backdrop_applied = false;
  if (window.spec.backdrop) backdrop_applied = install_backdrop(loop, event_loop, window);
  // An overlay that the screen blends keeps its see-through corners without the material. Any
  // other refused backdrop is painted with the application's colour for it, and the corners the
  // material would have rounded are cut from the window, or they would show black.
  const bool refused = window.spec.backdrop.has_value() && !backdrop_applied;
  // Without styling to ask, the screen is taken to blend.
  const bool blended = !loop.styling || loop.styling->shows_transparency(native);
  const bool paint_refused = refused && !(is_overlay(window) && blended);
  // A refused backdrop on an ordinary window gives `paint_refused`, so the background is not
  // cleared and the fallback is used. The same refusal on a blended overlay clears the background
  // and sets no fallback.
  window.clear_background = (is_overlay(window) || backdrop_applied) && !paint_refused;
  window.refused_backdrop = paint_refused ? window.spec.backdrop_fallback : nullptr;
  if (paint_refused && window.spec.corner_radius > 0.0F && loop.styling) {
    loop.styling->round_corners(native, window.spec.corner_radius);
  }
  // Opaque is chosen just for a backdrop that was asked for and refused; a window that never asked
  // for one is presented as translucent.
  window.present_mode =
      !window.spec.backdrop || backdrop_applied ? kPresentModeTranslucent : kPresentModeOpaque;

  if (is_overlay(window) || window.spec.placement) {
    // Placed while still hidden, so the window does not appear elsewhere first and then jump.
    place_window(event_loop, native, window.spec.placement);
    if (is_overlay(window)) {
      order_front_regardless(native);
    } else {
      set_visible_via_shell(event_loop.main_queue(), native, true);
    }
  } else {
    set_visible_via_shell(event_loop.main_queue(), native, true);
  }

  window.redraw_interval = compute_redraw_interval(
      {window.frame_driver.rate_copy, loop.config.target_fps, loop.config.display_pacing,
       display_refresh(event_loop.main_queue(), native)});
  return {};
}

void reshow_native_window(HostWindow& window, ShellEventLoop& event_loop) {
  if (is_overlay(window)) {
    // An overlay follows the screen under the pointer each time it is shown.
    place_window(event_loop, window.native_window, window.spec.placement);
    order_front_regardless(window.native_window);
  } else {
    set_visible_via_shell(event_loop.main_queue(), window.native_window, true);
  }
  const NativeWindow native = window.native_window;
  event_loop.main_queue().run("request redraw", [&native] { native->request_redraw(); });
  // Cleared together with the frame counter, so that neither carries a value over from before the
  // window was hidden.
  window.last_present.reset();
  window.frame_driver.frame_counter = 0;
}

// What a hide does before it decides whether to post.
void hide_core(MainQueue& queue, HostWindow& window, std::chrono::nanoseconds fade, steady_clock::time_point now) {
  if (window.fade && !window.fade->fading_in) return;  // the hide is already under way
  // Read before `start_fade`, which empties the slot and with it the alpha a running fade-in has
  // reached.
  const float from = starting_alpha(window.fade, window.visible, now);
  if (window.native_window && fade.count() != 0) {
    // The slot can still be empty afterwards. A fade-in from 0 that has not had its first tick
    // gives `from` 0, which is already the target, so the hide is finished below at once.
    start_fade(window.fade, window.native_window, false, fade, from);
    if (window.fade) return;  // the fade's completion finishes the hide
  }
  // A fade-in cut short by a hide without a fade is dropped at the opacity it had reached; the
  // next show sets the opacity again through `start_fade`.
  window.fade.reset();
  finish_hide(queue, window);
}

}  // namespace

std::optional<std::uint64_t> ns_window_of(const NativeWindow& window) {
  if (!window) return std::nullopt;
  const auto handle = window->raw_handle();
  // A raw handle of 0 is treated as having no window.
  if (handle == 0) return std::nullopt;
  return handle;
}

void set_visible_via_shell(MainQueue& queue, const NativeWindow& window, bool visible) {
  if (!window) return;
  queue.run("set visible", [&window, visible] { window->set_visible(visible); });
}

void order_front_regardless(const NativeWindow& window) {
  if (window) window->order_front(false);
}

std::expected<void, std::string> show_window(AppLoop& loop, std::size_t index, ShellEventLoop& event_loop,
                                             std::chrono::nanoseconds fade, steady_clock::time_point now) {
  HostWindow& window = window_at(loop, index);
  post_pending_hidden(loop, window);
  // This and `from` have to be read before `visible` is set. For a hidden window `from` is 0.0;
  // read afterwards it would be 1.0, and `start_fade` would take the fade-in as already complete.
  const bool was_shown = window.visible && window.native_window;
  const float from = starting_alpha(window.fade, window.visible, now);
  window.visible = true;
  if (!window.native_window) {
    auto created = create_native_window(loop, window, event_loop);
    if (!created) return created;
    if (loop.presenters) {
      // A failure here returns before the fade, the shown event and the map entry. The native
      // window stays, so a later show takes the reshow branch.
      auto presented = create_presenter(event_loop.main_queue(), window, *loop.presenters, now, nullptr);
      if (!presented) return presented;
    }
  } else {
    reshow_native_window(window, event_loop);
  }
  // A fade-in already running continues; a fade-out is turned around from where it is.
  if (!window.fade || !window.fade->fading_in) start_fade(window.fade, window.native_window, true, fade, from);
  // A window caught during its fade-out was still visible, so turning it around posts no second
  // shown event.
  if (!was_shown) post_app_event(loop, AppEvent{WindowShown{window.name}});
  // The map holds the position in `loop.windows`, so an entry is right only as long as the window
  // keeps that position.
  loop.window_map[native_window_id(event_loop.main_queue(), window.native_window)] = index;
  return {};
}

void hide_window(AppLoop& loop, std::size_t index, MainQueue& queue, std::chrono::nanoseconds fade,
                 steady_clock::time_point now) {
  HostWindow& window = window_at(loop, index);
  // A window that is already hidden goes through the same steps but posts no event.
  if (!window.visible) {
    hide_core(queue, window, fade, now);
    return;
  }
  // Without a native window there was nothing on screen, and so no hidden event. If a fade remains
  // after `hide_core`, the event waits for its completion.
  const bool had_native = window.native_window != nullptr;
  hide_core(queue, window, fade, now);
  if (had_native && !window.fade) post_app_event(loop, AppEvent{WindowHidden{window.name}});
}

void finish_hide(MainQueue& queue, HostWindow& window) {
  // Cleared even when there is no native window. A native window is hidden but kept, which lets
  // the next show reuse it.
  window.visible = false;
  reset_present_health(window.present_health);
  if (!window.native_window) return;
  if (is_overlay(window)) {
    if (ns_window_of(window.native_window)) window.native_window->order_out();
  } else {
    set_visible_via_shell(queue, window.native_window, false);
  }
}

void advance_window_fade(MainQueue& queue, HostWindow& window, steady_clock::time_point now) {
  if (!window.fade) return;
  RunningFade& fade = *window.fade;
  // The first tick has an elapsed time of zero and so applies `from_alpha`, however long ago the
  // fade was started.
  if (!fade.started_at) fade.started_at = now;
  const float alpha = current_alpha(fade, now);
  const bool applied = fade.set_alpha ? fade.set_alpha(alpha) : true;
  const auto elapsed = now > *fade.started_at ? now - *fade.started_at : steady_clock::duration::zero();
  // `fade` refers into the slot that the completion empties, so it must not be used after this
  // call. A setter that returns false ends the fade early, and a fade-out then still finishes its
  // hide.
  if (elapsed >= fade.duration || !applied) complete_window_fade(queue, window);
}

void complete_window_fade(MainQueue& queue, HostWindow& window) {
  if (!window.fade) return;
  // Moved out and the slot emptied first, so that the steps below already see a window without a
  // running fade.
  RunningFade fade = std::move(*window.fade);
  window.fade.reset();
  // Sets the exact target, since the last tick of a refused or interrupted fade may have left
  // another alpha.
  if (fade.set_alpha) fade.set_alpha(fade_target(fade.fading_in));
  // Drops the window handle that the setter owns before the hide is finished.
  fade.set_alpha = nullptr;
  if (fade.fading_in) return;
  finish_hide(queue, window);
  // Set after `finish_hide`, so the event is pending only once the window is really hidden.
  window.hidden_event_pending = true;
}

void bring_window_to_front(MainQueue& queue, const NativeWindow& window) {
  if (!window) return;
  queue.run("bring to front", [&window] {
    // Checked inside the closure, so the state is the one at the moment it runs; a hidden or
    // miniaturised window is not brought back by this.
    if (window->is_miniaturised() || !window->is_visible()) return;
    window->order_front(true);
  });
}

void set_content_size(MainQueue& queue, const NativeWindow& window, double width, double height) {
  if (!window) return;
  queue.run("set content size", [&window, width, height] { window->set_content_size({width, height}); });
}

void post_app_event(AppLoop& loop, AppEvent event) {
  if (!loop.desktop_events || !loop.desktop_events->handle) return;
  // A copy of the shared handler, so a handler that replaces the loop's own stays alive through
  // its call.
  const auto handler = loop.desktop_events->handle;
  (*handler)(event);
}

void request_quit(AppLoop& loop) {
  const ReplyCell prevented = new_reply_cell();
  post_app_event(loop, AppEvent{QuitRequested{prevented}});
  // Read as soon as the handler has returned, so a veto has to be given during the call; any value
  // other than 0 keeps the loop running.
  if (prevented->load() == 0) loop.exit_requested = true;
}

void fail_loop(AppLoop& loop, std::string message) {
  // A second failure before the loop ends replaces the first message.
  loop.run_error = std::move(message);
  loop.exit_requested = true;
}

}  // namespace vesk_app
