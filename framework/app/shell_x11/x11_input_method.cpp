/*
 * Connects a window to the user's X input method, turning its compositions into queued ImeEvent
 * preedits and key presses into UTF-8 text. X11InputMethod holds the connection to the method
 * server, picks an input style and waits for a server when none can be used. X11InputContext is
 * created from it for one window, and Xlib calls its static preedit callbacks, which edit a
 * composition and append a snapshot to the caller's event vector. The two share a generation
 * number: it changes when a method opens or is destroyed, and a context that holds an older one
 * stops calling Xlib. A context therefore refers to its method object throughout its life, as the
 * callbacks and the destructor both use it.
 */
#include "framework/app/shell_x11/x11_input_method.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <limits>

#include "framework/base/utf8.h"

namespace vesk_app::x11_shell {
namespace {

// Best first. With preedit callbacks the composition reaches this code and can be reported as
// events; with the position style the method draws it at the spot given; the last two pairs use no
// spot in choosing where to draw. Within each pair XIMStatusNothing is preferred to XIMStatusNone.
constexpr unsigned long kPreferredStyles[] = {
    XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
    XIMPreeditPosition | XIMStatusNothing,  XIMPreeditPosition | XIMStatusNone,
    XIMPreeditNothing | XIMStatusNothing,   XIMPreeditNothing | XIMStatusNone,
    XIMPreeditNone | XIMStatusNothing,      XIMPreeditNone | XIMStatusNone,
};

// XPoint holds shorts, so a coordinate beyond their range stops at the limit instead of wrapping:
// 40000 becomes 32767, where a plain cast would give -25536.
short clamp_short(std::int64_t value) {
  return static_cast<short>(std::clamp<std::int64_t>(value, std::numeric_limits<short>::min(),
                                                     std::numeric_limits<short>::max()));
}

// The sum is taken in 64 bits, so it cannot overflow before it is clamped. An area with y 100 and
// height 20 gives a spot at y 120.
XPoint spot_of(PixelRect area) {
  // The bottom left of the caret: an over-the-spot preedit sits on that baseline, and candidate
  // lists open below it instead of over the caret.
  return {clamp_short(area.x), clamp_short(std::int64_t{area.y} + area.height)};
}

// The text of an XIM preedit, which comes in the locale's multibyte encoding or as wide characters.
std::u32string text_of(Display* display, const XIMText* text) {
  // Null or empty text gives an empty string, which apply_preedit_change treats as a pure
  // deletion.
  std::u32string result;
  if (text == nullptr || text->length == 0) return result;
  XTextProperty property{};
  int converted = XLocaleNotSupported;
  if (text->encoding_is_wchar) {
    if (text->string.wide_char == nullptr) return result;
    wchar_t* list[] = {text->string.wide_char};
    converted = XwcTextListToTextProperty(display, list, 1, XUTF8StringStyle, &property);
  } else {
    if (text->string.multi_byte == nullptr) return result;
    char* list[] = {text->string.multi_byte};
    converted = XmbTextListToTextProperty(display, list, 1, XUTF8StringStyle, &property);
  }
  // Negative results are errors. A positive one counts characters that could not be converted, and
  // the rest of the text is still used.
  if (converted < Success || property.value == nullptr) return result;
  const std::string utf8 = vesk::utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(property.value), static_cast<std::size_t>(property.nitems)));
  XFree(property.value);
  // next_char moves pos past the character it reads, which is why the loop has no step of its own.
  for (std::size_t pos = 0; pos < utf8.size();) result.push_back(vesk::next_char(utf8, pos));
  return result;
}

}  // namespace

// The outer loop runs over the preferences, so the order in which the method lists its styles does
// not matter. Nothing is returned when the two lists share no exact combination of preedit and
// status bits.
std::optional<unsigned long> choose_input_style(std::span<const unsigned long> supported) {
  for (const unsigned long style : kPreferredStyles) {
    if (std::find(supported.begin(), supported.end(), style) != supported.end()) return style;
  }
  return std::nullopt;
}

// Positions count characters, not bytes. Both numbers come from the method and are clamped to the
// composition, since replace throws when its start lies past the end. In "abcd", first 1, length 2
// and text "X" give "aXd"; first 9 is clamped to 4, so the text is appended.
void apply_preedit_change(std::u32string& composition, int first, int length, std::u32string_view text) {
  const std::size_t size = composition.size();
  const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(first, 0)), size);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), size - from);
  composition.replace(from, count, text);
}

// Converts the caret from a character index to a byte offset in the UTF-8 text. For "éa" and caret
// 1 the offset is 2, as "é" takes two bytes.
ImePreedit preedit_event_of(std::u32string_view composition, int caret) {
  ImePreedit event;
  const std::size_t caret_chars = std::min<std::size_t>(static_cast<std::size_t>(std::max(caret, 0)), composition.size());
  std::size_t caret_bytes = 0;
  for (std::size_t i = 0; i < composition.size(); ++i) {
    if (i == caret_chars) caret_bytes = event.text.size();
    vesk::append_utf8(event.text, composition[i]);
  }
  // The loop never reaches the index one past the last character, so a caret at the end is handled
  // here. An empty composition sets no cursor.
  if (caret_chars == composition.size()) caret_bytes = event.text.size();
  if (!composition.empty()) event.cursor = std::pair{caret_bytes, caret_bytes};
  return event;
}

X11InputMethod::X11InputMethod(Display* display) : display_(display) {
  // Without this Xlib ignores XMODIFIERS, which names the user's input method server.
  XSetLocaleModifiers("");
  try_open();
  if (method_ == nullptr) wait_for_instantiation();
}

// The registration carries this object's address, so it has to be withdrawn before the object
// goes, with the same callback and data it was made with.
X11InputMethod::~X11InputMethod() {
  if (waiting_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, &X11InputMethod::instantiated,
                                     reinterpret_cast<XPointer>(this));
  }
  // Closing is not the server going away: the destroy callback must not start waiting again.
  closing_ = true;
  if (method_ != nullptr) XCloseIM(method_);
}

// Members change only once a method with a usable style is open; on failure method_ stays null,
// which is how the callers tell.
void X11InputMethod::try_open() {
  XIM method = XOpenIM(display_, nullptr, nullptr, nullptr);
  if (method == nullptr) return;
  XIMStyles* styles = nullptr;
  std::optional<unsigned long> style;
  // XGetIMValues returns null on success and otherwise the name of the first argument it could not
  // obtain.
  if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) == nullptr && styles != nullptr) {
    style = choose_input_style(std::span<const unsigned long>(styles->supported_styles, styles->count_styles));
  }
  if (styles != nullptr) XFree(styles);
  if (!style) {
    XCloseIM(method);
    return;
  }
  // A server that goes away takes the method and its contexts with it; this says so.
  XIMCallback on_destroy{reinterpret_cast<XPointer>(this), &X11InputMethod::destroyed};
  XSetIMValues(method, XNDestroyCallback, &on_destroy, nullptr);
  method_ = method;
  style_ = *style;
  ++generation_;
}

void X11InputMethod::wait_for_instantiation() {
  if (waiting_) return;
  // A failed registration leaves waiting_ false, so the destructor does not withdraw a callback
  // that was never set.
  waiting_ = XRegisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, &X11InputMethod::instantiated,
                                            reinterpret_cast<XPointer>(this)) == True;
}

void X11InputMethod::instantiated(Display* display, char* self, char* /*call_data*/) {
  auto& method = *reinterpret_cast<X11InputMethod*>(self);
  if (method.method_ != nullptr) return;
  method.try_open();
  // The server that appeared may still offer no usable style. The registration is then kept, so a
  // later server gets its turn.
  if (method.method_ == nullptr) return;
  XUnregisterIMInstantiateCallback(display, nullptr, nullptr, nullptr, &X11InputMethod::instantiated, self);
  method.waiting_ = false;
}

void X11InputMethod::destroyed(XIM /*method*/, char* self, char* /*call_data*/) {
  // Xlib has freed the method and its contexts: nothing may close them now.
  auto& method = *reinterpret_cast<X11InputMethod*>(self);
  // Cleared before waiting again, because instantiated returns at once while a method is set. The
  // new generation makes the existing contexts unusable.
  method.method_ = nullptr;
  ++method.generation_;
  if (!method.closing_) method.wait_for_instantiation();
}

// Returns null when no method is open or Xlib refuses the context. The events vector must outlive
// the context, whose callbacks append to it.
std::unique_ptr<X11InputContext> X11InputContext::create(X11InputMethod& method, unsigned long window,
                                                         PixelRect cursor_area, std::vector<ImeEvent>& events) {
  if (method.handle() == nullptr) return nullptr;
  // Made on the heap before XCreateIC because the callbacks are registered with its address, which
  // stays the same when the unique_ptr is handed to the caller.
  std::unique_ptr<X11InputContext> context(new X11InputContext(method, events));
  const unsigned long style = method.style();
  XPoint spot = spot_of(cursor_area);
  XIMCallback done{reinterpret_cast<XPointer>(context.get()), &X11InputContext::preedit_done};
  XIMCallback draw{reinterpret_cast<XPointer>(context.get()), &X11InputContext::preedit_drawn};
  XIMCallback caret{reinterpret_cast<XPointer>(context.get()), &X11InputContext::preedit_caret};
  // The start callback returns a value, unlike the other three, so it takes the XICCallback type.
  XICCallback start{reinterpret_cast<XPointer>(context.get()), &X11InputContext::preedit_started};
  XVaNestedList preedit = nullptr;
  if ((style & XIMPreeditCallbacks) != 0) {
    preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, XNPreeditStartCallback, &start, XNPreeditDoneCallback,
                                  &done, XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
  } else if ((style & XIMPreeditPosition) != 0) {
    preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  }
  if (preedit != nullptr) {
    context->context_ = XCreateIC(method.handle(), XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window,
                                  XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
  } else {
    context->context_ =
        XCreateIC(method.handle(), XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window, nullptr);
  }
  if (context->context_ == nullptr) return nullptr;
  // Styles without a preedit of their own still take the spot where the method supports it.
  if ((style & (XIMPreeditCallbacks | XIMPreeditPosition)) == 0) context->set_cursor_area(cursor_area);
  return context;
}

X11InputContext::~X11InputContext() {
  if (context_ != nullptr && usable()) XDestroyIC(context_);
}

// A handle alone is not enough, since a new method may have opened meanwhile. A context made at
// generation 1 sees 2 after the server goes and 3 after the next opens: the handle is set again,
// but this context was freed with the first method.
bool X11InputContext::usable() const {
  return context_ != nullptr && method_.handle() != nullptr && method_.generation() == generation_;
}

// The events the method needs the window to select; zero when the context is unusable or the query
// sets nothing.
long X11InputContext::filter_events() const {
  long mask = 0;
  if (usable()) XGetICValues(context_, XNFilterEvents, &mask, nullptr);
  return mask;
}

void X11InputContext::set_focus(bool focused) {
  if (!usable()) return;
  if (focused) {
    XSetICFocus(context_);
  } else {
    XUnsetICFocus(context_);
  }
}

void X11InputContext::set_cursor_area(PixelRect area) {
  if (!usable()) return;
  XPoint spot = spot_of(area);
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  // A method that has no use for the spot refuses it; the call then changes nothing.
  (void)XSetICValues(context_, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
}

// Asks the method for the spot it holds instead of remembering the last one set. Xlib allocates
// the returned point, so it is freed here after copying.
std::optional<PixelPoint> X11InputContext::spot() const {
  if (!usable()) return std::nullopt;
  XPoint* spot = nullptr;
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  const char* failed = XGetICValues(context_, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
  if (failed != nullptr || spot == nullptr) return std::nullopt;
  const PixelPoint point{spot->x, spot->y};
  XFree(spot);
  return point;
}

// For key presses only, as Xutf8LookupString is undefined for releases. The event loop also calls
// it for presses with keycode 0, which carry committed text.
std::string X11InputContext::lookup_text(_XEvent& press) {
  if (!usable()) return {};
  std::string text(64, '\0');
  KeySym keysym = 0;
  Status status = 0;
  int length = Xutf8LookupString(context_, &press.xkey, text.data(), static_cast<int>(text.size()), &keysym, &status);
  // On overflow nothing is written and the length is the size needed: a commit of 100 bytes fails
  // with the first 64, then fits on the second call.
  if (status == XBufferOverflow && length > 0) {
    text.resize(static_cast<std::size_t>(length));
    length = Xutf8LookupString(context_, &press.xkey, text.data(), static_cast<int>(text.size()), &keysym, &status);
  }
  // Other statuses mean there is no text, only a keysym or nothing at all.
  if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return {};
  text.resize(static_cast<std::size_t>(length));
  // The method's commit is outside input: keep it valid UTF-8 whatever it sent.
  return vesk::utf8_lossy(text);
}

// Resets the state without queuing an event; the first draw reports the new composition.
int X11InputContext::preedit_started(XIC /*context*/, char* self, char* /*call_data*/) {
  auto& context = *reinterpret_cast<X11InputContext*>(self);
  context.composition_.clear();
  context.caret_ = 0;
  // No limit on the preedit's length.
  return -1;
}

// Reports the emptied composition, so the receiver gets a preedit with no text and no cursor and
// can remove what it showed.
void X11InputContext::preedit_done(XIM /*context*/, char* self, char* /*call_data*/) {
  auto& context = *reinterpret_cast<X11InputContext*>(self);
  context.composition_.clear();
  context.caret_ = 0;
  context.report_preedit();
}

void X11InputContext::preedit_drawn(XIM /*context*/, char* self, char* call_data) {
  auto& context = *reinterpret_cast<X11InputContext*>(self);
  const auto* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(call_data);
  if (draw == nullptr) return;
  apply_preedit_change(context.composition_, draw->chg_first, draw->chg_length,
                       text_of(context.method_.display(), draw->text));
  // Clamped against the composition as it is after the change, so a caret of 7 in three characters
  // becomes 3.
  context.caret_ = std::clamp(draw->caret, 0, static_cast<int>(context.composition_.size()));
  context.report_preedit();
}

void X11InputContext::preedit_caret(XIM /*context*/, char* self, char* call_data) {
  auto& context = *reinterpret_cast<X11InputContext*>(self);
  auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call_data);
  if (caret == nullptr) return;
  const int size = static_cast<int>(context.composition_.size());
  switch (caret->direction) {
    case XIMAbsolutePosition: context.caret_ = caret->position; break;
    case XIMForwardChar: context.caret_ += 1; break;
    case XIMBackwardChar: context.caret_ -= 1; break;
    case XIMLineStart: context.caret_ = 0; break;
    case XIMLineEnd: context.caret_ = size; break;
    // Word and line moves need the text's layout, which the method does not have either.
    default: break;
  }
  // Relative moves can step outside the text: a backward move from 0 gives -1, which returns to 0
  // here.
  context.caret_ = std::clamp(context.caret_, 0, size);
  // The method reads back where the caret went.
  caret->position = context.caret_;
  context.report_preedit();
}

// Queues the whole composition each time, not the difference, even when only the caret moved.
// Callbacks run inside Xlib, so the event waits in the vector and no handler is called from here.
void X11InputContext::report_preedit() { events_.push_back(preedit_event_of(composition_, caret_)); }

}  // namespace vesk_app::x11_shell
