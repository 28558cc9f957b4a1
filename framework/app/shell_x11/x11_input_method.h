#pragma once
// Input methods over XIM. The connection keeps one input method, opened from the locale and
// XMODIFIERS (Xlib's own compose-only method when no server is named); each window whose IME is
// allowed gets an input context on it. Preedit callbacks (on-the-spot) become the shell's preedit
// events; committed text comes back as key presses that Xutf8LookupString reads. Where there is
// no input method, or a window's IME is not allowed, keys carry their plain keymap text.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/shell/shell.h"

typedef struct _XDisplay Display;
typedef struct _XIM* XIM;
typedef struct _XIC* XIC;
union _XEvent;

namespace vesk_app::x11_shell {

// The input style to ask for among those the method supports: on-the-spot preedit (the shell
// reports it), then over-the-spot (the method draws it at the cursor area), then preedit the
// method keeps to itself, then none. None when the method supports none of these.
std::optional<unsigned long> choose_input_style(std::span<const unsigned long> supported);

// The composition after one preedit draw: `length` characters from `first` replaced by `text`.
// The method's indices are clamped to the composition, so a wrong one cannot reach outside it.
void apply_preedit_change(std::u32string& composition, int first, int length, std::u32string_view text);

// The preedit event of a composition: its UTF-8 text with the caret (a character index, clamped)
// as an empty byte range; no cursor for an empty composition.
ImePreedit preedit_event_of(std::u32string_view composition, int caret);

class X11InputMethod {
 public:
  // Tries to open the method now; when there is none it waits for one to appear.
  explicit X11InputMethod(Display* display);
  X11InputMethod(const X11InputMethod&) = delete;
  X11InputMethod& operator=(const X11InputMethod&) = delete;
  ~X11InputMethod();

  Display* display() const { return display_; }
  // None while there is no method (never opened, or its server went away).
  XIM handle() const { return method_; }
  unsigned long style() const { return style_; }
  // Counts the methods opened so far: a context made on an earlier one is dead.
  std::uint64_t generation() const { return generation_; }

 private:
  void try_open();
  void wait_for_instantiation();
  static void instantiated(Display* display, char* self, char* call_data);
  static void destroyed(XIM method, char* self, char* call_data);

  Display* display_;
  XIM method_ = nullptr;
  unsigned long style_ = 0;
  std::uint64_t generation_ = 0;
  bool waiting_ = false;
  bool closing_ = false;
};

// One window's input context. Events it produces wait in the window's IME queue.
class X11InputContext {
 public:
  // None when the method is absent or refuses a context.
  static std::unique_ptr<X11InputContext> create(X11InputMethod& method, unsigned long window, PixelRect cursor_area,
                                                 std::vector<ImeEvent>& events);
  X11InputContext(const X11InputContext&) = delete;
  X11InputContext& operator=(const X11InputContext&) = delete;
  ~X11InputContext();

  // False once the method it was made on is gone: it must then not be used or destroyed.
  bool usable() const;
  // Events the method needs the window to select, beyond the shell's own.
  long filter_events() const;
  void set_focus(bool focused);
  // Moves the spot, where the method draws its preedit and candidates, to the area's bottom left.
  void set_cursor_area(PixelRect area);
  // The spot as the context reports it back.
  std::optional<PixelPoint> spot() const;
  // The text a key press types through the method (a commit when the press is the method's own).
  std::string lookup_text(_XEvent& press);

 private:
  X11InputContext(X11InputMethod& method, std::vector<ImeEvent>& events)
      : method_(method), generation_(method.generation()), events_(events) {}
  // Xlib's callback types: the start callback is an XIC one (it returns the longest preedit
  // wanted), the others XIM ones, though Xlib hands them the context.
  static int preedit_started(XIC context, char* self, char* call_data);
  static void preedit_done(XIM context, char* self, char* call_data);
  static void preedit_drawn(XIM context, char* self, char* call_data);
  static void preedit_caret(XIM context, char* self, char* call_data);
  void report_preedit();

  X11InputMethod& method_;
  std::uint64_t generation_;
  std::vector<ImeEvent>& events_;
  XIC context_ = nullptr;
  std::u32string composition_;
  int caret_ = 0;
};

}  // namespace vesk_app::x11_shell
