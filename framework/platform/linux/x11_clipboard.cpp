/*
 * Reads and owns the X11 clipboard over two connections to the same display: one asks other
 * programs for their data, the other serves what this application has put there. Reads first look
 * at who owns the selection and take the contents from memory when it is this application,
 * otherwise they ask the owner for its list of types and then for the data. Writes hand a whole
 * item to the owner object. Without a display, or when the owner cannot start, the object still
 * exists but reports itself unavailable.
 */
#include "framework/platform/linux/x11_clipboard.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <mutex>

#include <fmt/format.h>

#include "framework/platform/linux/png_codec.h"
#include "framework/platform/linux/tiff_codec.h"
#include "framework/platform/linux/x11_clipboard_owner.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_selection_reader.h"
#include "framework/base/diagnostics.h"

namespace vesk_platform {

struct X11Clipboard::State {
  // Set by Xlib when either connection breaks; the clipboard then answers as an empty one that
  // refuses writes, instead of letting Xlib end the process.
  std::atomic<bool> lost{false};
  Display* reader_display = nullptr;
  std::optional<x11::SelectionAtoms> atoms;
  std::optional<x11::ErrorTrap> reader_trap;
  std::mutex reader_mutex;  // the reading connection serves one caller at a time
  std::unique_ptr<x11::SelectionReader> reader;
  std::unique_ptr<x11::ClipboardOwner> owner;
  std::chrono::milliseconds read_limit{0};
  std::size_t read_bytes = 0;

  // open() sets `owner` last, so a non-null owner means that the reader, atoms and limits are set
  // too. A connection lost later does not change this answer; the reads test `lost` themselves.
  bool available() const { return owner != nullptr; }

  // The deadline counts from this call, so a budget is taken once at the start of a read and
  // shared by all its requests.
  x11::SelectionReader::Budget budget() const {
    return {std::chrono::steady_clock::now() + read_limit, read_bytes};
  }

  // The first of `wanted` that the clipboard offers, with its data; from memory when the
  // application owns the clipboard. Only offered types are asked for: some owners answer any
  // target with whatever they hold.
  std::optional<std::pair<std::string_view, std::vector<std::uint8_t>>> read_offered(
      std::initializer_list<std::string_view> wanted) {
    std::lock_guard lock(reader_mutex);
    if (lost) return std::nullopt;
    const Window current = reader->owner();
    if (current == None) return std::nullopt;
    if (current == owner->window()) {
      auto item = owner->contents();
      // The order of `wanted` is the order of preference: with PNG and TIFF both present, a caller
      // naming PNG first gets PNG.
      for (auto type : wanted) {
        const auto* data = item ? find_entry(*item, type) : nullptr;
        if (data != nullptr) return std::pair{type, *data};
      }
      return std::nullopt;
    }
    auto limits = budget();
    const auto targets = reader->convert(atoms->targets, limits);
    if (!targets) return std::nullopt;
    const auto offered = x11::atoms_of(*targets);
    for (auto type : wanted) {
      const std::string name(type);
      // False creates the atom if the server does not know the name yet, so there is always a
      // value to compare with the offered ones.
      const Atom atom = XInternAtom(reader_display, name.c_str(), False);
      if (std::find(offered.begin(), offered.end(), atom) == offered.end()) continue;
      auto answer = reader->convert(atom, limits);
      // An offered type that cannot be fetched ends the read; the next wanted type is not tried.
      if (!answer) return std::nullopt;
      return std::pair{type, std::move(answer->bytes)};
    }
    return std::nullopt;
  }

  PasteboardSnapshot snapshot() {
    std::lock_guard lock(reader_mutex);
    if (lost) return {};
    const Window current = reader->owner();
    if (current == None) return {};
    if (current == owner->window()) {
      auto item = owner->contents();
      PasteboardSnapshot own;
      if (item) own.items.push_back(*item);
      return own;
    }
    PasteboardSnapshot out;
    // One budget for every type: an owner that trickles, floods or leaves types unanswered costs
    // the snapshot at most its deadline and its bytes.
    auto limits = budget();
    const auto targets = reader->convert(atoms->targets, limits);
    // An owner that does not say what it holds is not an empty clipboard.
    if (!targets) {
      out.unread = true;
      return out;
    }
    PasteboardItem item;
    std::vector<Atom> seen;
    for (Atom target : x11::atoms_of(*targets)) {
      // An owner may list a type twice: A, A, B is fetched as A and B, so the repeat costs none of
      // the budget.
      if (target == None || atoms->is_meta(target) || std::find(seen.begin(), seen.end(), target) != seen.end()) {
        continue;
      }
      seen.push_back(target);
      // A target that cannot be read is left out and named; the rest are still saved.
      auto answer = reader->convert(target, limits);
      std::string name = x11::atom_name(reader_display, target);
      if (answer) {
        item.push_back({std::move(name), std::move(answer->bytes)});
      } else {
        out.left_out.push_back(std::move(name));
      }
    }
    // Unread means that types were offered and none could be fetched. If one of three succeeds,
    // the snapshot holds that one, names the other two in left_out and can still be restored.
    out.unread = item.empty() && !out.left_out.empty();
    if (!out.unread) out.items.push_back(std::move(item));
    return out;
  }

  // The reader and the error trap work on reader_display, so both go before it is closed.
  ~State() {
    owner.reset();
    reader.reset();
    reader_trap.reset();
    x11::close_display(reader_display, lost);
  }
};

namespace {

ClipboardError not_available() { return {ClipboardError::NotAvailable{}}; }

}  // namespace

// Never returns null: each failure leaves `owner` unset, and callers learn of it through
// available(). An empty `display` means the one named by DISPLAY.
std::shared_ptr<X11Clipboard> X11Clipboard::open(std::string display, X11ClipboardOptions options) {
  auto state = std::make_unique<State>();
  if (display.empty()) {
    const char* variable = std::getenv("DISPLAY");
    if (variable != nullptr) display = variable;
  }
  if (!display.empty()) {
    state->reader_display = x11::open_display(display, state->lost);
    Display* owner_display = state->reader_display == nullptr ? nullptr : x11::open_display(display, state->lost);
    if (owner_display != nullptr) {
      // Atoms belong to the server, not to a connection, so those interned on the reading
      // connection serve the owner's as well.
      state->atoms = x11::SelectionAtoms::intern(state->reader_display);
      state->reader_trap.emplace(state->reader_display);
      state->read_limit = options.read_limit;
      state->read_bytes = options.read_bytes;
      state->reader = std::make_unique<x11::SelectionReader>(state->reader_display, *state->atoms,
                                                             options.request_limit);
      auto owner = x11::ClipboardOwner::start(owner_display, *state->atoms, options, state->lost);
      if (owner) {
        state->owner = std::move(*owner);
      } else {
        vesk::diagnostic(fmt::format("vesk: clipboard: {}", owner.error()));
      }
    }
  }
  return std::shared_ptr<X11Clipboard>(new X11Clipboard(std::move(state)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because destroying the unique_ptr needs the complete State, which only this source
// file has.
X11Clipboard::~X11Clipboard() = default;

bool X11Clipboard::available() const { return state_->available(); }

void X11Clipboard::set_request_hook(std::function<void(const ServedRequest&)> hook) {
  if (state_->available()) state_->owner->set_hook(std::move(hook));
}

// Take pasteboard_change_count() before the action that is awaited and pass it as `above`; a count
// taken afterwards may already include the change. Returns false at once when the clipboard is
// unavailable.
bool X11Clipboard::wait_for_change(long above, std::chrono::milliseconds limit) {
  return state_->available() && state_->owner->wait_for_change(above, limit);
}

std::expected<std::string, ClipboardError> X11Clipboard::read_text() {
  if (!state_->available()) return std::unexpected(not_available());
  return read_text_of(*this);
}

std::expected<void, ClipboardError> X11Clipboard::write_text(std::string_view text) {
  return write_text_item(text, false);
}

// An empty optional means no image was obtained: none offered, or the owner did not deliver it. An
// error means the clipboard is unavailable or the data arrived but could not be decoded or
// converted.
std::expected<std::optional<ClipboardImage>, ClipboardError> X11Clipboard::read_image() {
  if (!state_->available()) return std::unexpected(not_available());
  auto offered = state_->read_offered({"image/png", "image/tiff"});
  if (!offered) return std::nullopt;
  auto png = std::move(offered->second);
  if (offered->first == "image/tiff") {
    auto converted = tiff_to_png(png);
    if (!converted) return std::unexpected(converted.error());
    png = std::move(*converted);
  }
  auto image = decode_png(png);
  if (!image) return std::unexpected(image.error());
  return std::optional<ClipboardImage>(std::move(*image));
}

std::expected<void, ClipboardError> X11Clipboard::write_image(const ClipboardImage& image) {
  if (!state_->available()) return std::unexpected(not_available());
  // Encoding comes first, so an image that cannot be encoded leaves the clipboard as it was.
  auto png = encode_png(image);
  if (!png) return std::unexpected(png.error());
  return write_single_item({{"image/png", std::move(*png)}});
}

std::expected<void, ClipboardError> X11Clipboard::write_text_item(std::string_view text, bool marked) {
  return write_single_item(text_item(text, marked));
}

std::expected<void, ClipboardError> X11Clipboard::write_single_item(const PasteboardItem& item) {
  if (!state_->available()) return std::unexpected(not_available());
  // The owner gets its own immutable copy, so the caller's item may change or go away afterwards.
  if (!state_->owner->set_contents(std::make_shared<const PasteboardItem>(item))) {
    return std::unexpected(ClipboardError::platform("failed", "the pasteboard rejected the contents"));
  }
  return {};
}

PasteboardSnapshot X11Clipboard::snapshot_pasteboard() {
  if (!state_->available()) return {};
  return state_->snapshot();
}

std::expected<void, ClipboardError> X11Clipboard::restore_pasteboard(PasteboardSnapshot snapshot) {
  if (!state_->available()) return std::unexpected(not_available());
  // A snapshot that could not be read looks empty; restoring it would replace contents nobody
  // saved.
  if (snapshot.unread) return std::unexpected(unread_snapshot_refused());
  std::shared_ptr<const PasteboardItem> restored;
  if (!snapshot.items.empty()) {
    // The X11 clipboard holds one item: the saved items' types merge, the first of a type wins.
    PasteboardItem merged;
    for (auto& item : snapshot.items) {
      for (auto& entry : item) {
        // Saved items {text "a", PNG} and {text "b"} merge into text "a" and the PNG. A snapshot
        // without items skips this and passes on a null pointer.
        if (find_entry(merged, entry.type) == nullptr) merged.push_back(std::move(entry));
      }
    }
    restored = std::make_shared<const PasteboardItem>(std::move(merged));
  }
  if (!state_->owner->set_contents(std::move(restored))) {
    return std::unexpected(ClipboardError::platform("failed", "the pasteboard rejected the saved contents"));
  }
  return {};
}

// Gives 0 when unavailable, so a caller comparing two counts sees no change.
long X11Clipboard::pasteboard_change_count() {
  if (!state_->available()) return 0;
  return state_->owner->change_count();
}

// An empty result may mean an unavailable clipboard, no text on offer, a failed read or text that
// is itself empty.
std::string X11Clipboard::pasteboard_string() {
  if (!state_->available()) return {};
  auto text = state_->read_offered({kPasteboardTextType});
  if (!text) return {};
  return std::string(text->second.begin(), text->second.end());
}

}  // namespace vesk_platform
