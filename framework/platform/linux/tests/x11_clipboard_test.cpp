// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/platform/linux/png_codec.h"
#include "framework/platform/linux/tests/scripted_clipboard_owner.h"
#include "framework/platform/linux/tests/image_fixtures.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/testing/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

// POSIX leaves it to the program to declare this variable; xclip() below copies the environment
// from it.
extern char** environ;

namespace vesk_platform {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Takes the characters as raw bytes, without a terminating NUL.
Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Data that no compressor or coincidence makes look like anything else.
Bytes noise(std::size_t size, std::uint32_t seed) {
  // A linear congruential generator modulo 2^32, so the same seed gives the same bytes in each
  // run. The top byte is used because the low bits of such a generator repeat after short periods.
  // With seed 7 the first state is 7 * 1664525 + 1013904223 = 1025555898, whose top byte is 61.
  Bytes out(size);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// The result of one xclip run. The status stays -1 when the process could not be started or did
// not exit normally, so a check for 0 covers those too.
struct Run {
  int status = -1;
  std::string out;
  pid_t pid = 0;
};

// Runs xclip against `display`. With `input`, xclip keeps serving it from a background child
// until another client takes the clipboard, so its output goes nowhere; without, its output is
// collected.
Run xclip(const std::string& display, std::vector<std::string> args, const std::optional<Bytes>& input = {}) {
  // The inherited DISPLAY is dropped before the new one is added; with two entries, the child
  // could pick the wrong server.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back("DISPLAY=" + display);
  std::vector<char*> env;
  // The pointers are taken only after the last push_back, since a growing vector moves its strings
  // and would leave them dangling. The same order holds for args and argv below.
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps the child from inheriting both pipe ends. The dup2 actions give it just
  // the end it needs, as descriptor 0 or 1, without that flag. A child that held the write end of
  // its own input would never see end of file.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    // The background child inherits these descriptors and may outlive the call, so it must not
    // hold the test's own output open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  Run run;
  // Returns an error number instead of setting errno, and looks xclip up on the PATH.
  const int spawned = posix_spawnp(&run.pid, "xclip", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return run;
  }
  if (input) {
    close(pipe_fds[0]);
    std::size_t at = 0;
    while (at < input->size()) {
      const auto wrote = write(pipe_fds[1], input->data() + at, input->size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    // Closing the last write end is the end of file that tells xclip its input is complete.
    close(pipe_fds[1]);
  } else {
    // The parent's copy must go before the loop reads, or read would never return 0 after xclip
    // exits.
    close(pipe_fds[1]);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
  }
  int status = 0;
  // Reaps only the process started here; with input, the background child that serves the
  // selection is not waited for.
  waitpid(run.pid, &status, 0);
  // An end by signal gives -1, the same as a failed start.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Splits at newlines and adds no empty entry for a final one: "a\nb\n" gives "a" and "b", while
// "a\n\nb" keeps the empty line in the middle.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    // Without a further newline, end is npos; the count is then huge and substr cuts it at the end
    // of the text.
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The types alone, in the item's order, so a failed comparison prints names and not the data.
std::vector<std::string> types_of(const PasteboardItem& item) {
  std::vector<std::string> out;
  for (const auto& entry : item) out.push_back(entry.type);
  return out;
}

// Gives each test an X server of its own and an X11Clipboard connected to it, so no clipboard
// contents pass from one test to the next. Helpers act as another client by running xclip on the
// same display.
class X11ClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    auto started = vesk_testing::XvfbServer::start();
    VESK_END_TEST_WITHOUT(started);
    xvfb_ = std::move(*started);
    clipboard_ = X11Clipboard::open(display(), {.request_limit = 2s, .handover_limit = 5s, .read_limit = 20s});
    ASSERT_TRUE(clipboard_->available());
  }

  const std::string& display() const { return xvfb_->display(); }

  // Another client's write, awaited through the change count it raises.
  void other_client_writes(std::vector<std::string> args, const Bytes& data) {
    // Read before xclip starts; read afterwards, it could already include the change, and the wait
    // would run to its limit.
    const long before = clipboard_->pasteboard_change_count();
    args.insert(args.begin(), "-i");
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(xclip(display(), args, data).status, 0);
    ASSERT_TRUE(clipboard_->wait_for_change(before, 20s)) << "xclip never took the clipboard";
  }

  // Declared before the clipboard, so it is destroyed after it and the server still runs while the
  // clipboard shuts down.
  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::shared_ptr<X11Clipboard> clipboard_;
};

TEST_F(X11ClipboardTest, TextReadsBackThroughXclipAndAMarkedWriteOffersTheMarkersAndTheHintInOrder) {
  // On a fresh server nobody owns the selection, which reads as an Empty error and not as an empty
  // string.
  auto empty = clipboard_->read_text();
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(to_string(empty.error()), "clipboard is empty");

  ASSERT_TRUE(clipboard_->write_text("héllo wörld").has_value());
  EXPECT_EQ(xclip(display(), {"-o"}).out, "héllo wörld");
  // TARGETS and TIMESTAMP are offered in addition to the content and come after it.
  EXPECT_EQ(lines(xclip(display(), {"-o", "-t", "TARGETS"}).out),
            (std::vector<std::string>{"UTF8_STRING", "TARGETS", "TIMESTAMP"}));

  ASSERT_TRUE(clipboard_->write_text_item("pass phrase", true).has_value());
  EXPECT_EQ(lines(xclip(display(), {"-o", "-t", "TARGETS"}).out),
            (std::vector<std::string>{"UTF8_STRING", "org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType",
                                      "org.nspasteboard.AutoGeneratedType", "x-kde-passwordManagerHint", "TARGETS",
                                      "TIMESTAMP"}));
  EXPECT_EQ(xclip(display(), {"-o", "-t", "x-kde-passwordManagerHint"}).out, "secret");
  // A marker is offered with no data. The status check tells that empty answer from a refused
  // conversion, which would also leave the output empty.
  const auto marker = xclip(display(), {"-o", "-t", "org.nspasteboard.TransientType"});
  EXPECT_EQ(marker.status, 0);
  EXPECT_EQ(marker.out, "");

  auto other = X11Clipboard::open(display());
  EXPECT_EQ(other->read_text().value(), "pass phrase") << "read through the server";
  EXPECT_EQ(clipboard_->read_text().value(), "pass phrase") << "read from memory";
}

TEST_F(X11ClipboardTest, SnapshotAndRestoreKeepEveryTypeByteForByteAlsoWhenItTravelsInPieces) {
  auto writer = X11Clipboard::open(display());
  // Both noise entries are longer than 262,140 bytes, the most a core X request can hold (65,535
  // units of four bytes). Different seeds make data swapped between the two types visible, and the
  // short entry between them checks that small and large types mix.
  const PasteboardItem written = {{"image/png", noise(1'500'000, 7)},
                                  {"text/html", bytes("<p>kept</p>")},
                                  {"application/x-large", noise(700'000, 9)}};
  ASSERT_TRUE(writer->write_single_item(written).has_value());

  auto saved = clipboard_->snapshot_pasteboard();
  ASSERT_EQ(saved.items.size(), 1u);
  EXPECT_EQ(types_of(saved.items[0]), types_of(written));
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of data.
  EXPECT_TRUE(saved.items[0] == written) << "the data read in INCR pieces is whole";

  // Replaces the contents first, so the checks below can pass only if the restore really put the
  // saved data back.
  ASSERT_TRUE(writer->write_text("meanwhile").has_value());
  ASSERT_TRUE(clipboard_->restore_pasteboard(saved).has_value());
  const auto png = xclip(display(), {"-o", "-t", "image/png"});
  EXPECT_TRUE(Bytes(png.out.begin(), png.out.end()) == written[0].data) << "served in INCR pieces";
  EXPECT_EQ(xclip(display(), {"-o", "-t", "text/html"}).out, "<p>kept</p>");
  EXPECT_TRUE(writer->snapshot_pasteboard() == saved);

  // A default snapshot, with nothing saved and unread not set, clears the clipboard. Readers then
  // see it as empty, and xclip fails because there is nothing to convert.
  ASSERT_TRUE(clipboard_->restore_pasteboard({}).has_value());
  EXPECT_EQ(writer->read_text().error(), ClipboardError{ClipboardError::Empty{}});
  EXPECT_TRUE(writer->snapshot_pasteboard().items.empty());
  EXPECT_NE(xclip(display(), {"-o"}).status, 0);
}

TEST_F(X11ClipboardTest, TheChangeCountRisesForAnotherClientAndOnlyOnceForTheApplicationsOwnWrite) {
  // Only differences from this value are checked; the count need not begin at a particular number.
  const long start = clipboard_->pasteboard_change_count();
  ASSERT_TRUE(clipboard_->write_text("mine").has_value());
  EXPECT_EQ(clipboard_->pasteboard_change_count(), start + 1) << "counted when the write returns";

  // The notice of the own write reaches the owner thread before xclip's: when xclip's is
  // counted, the own one has been seen and must not have counted again.
  other_client_writes({}, bytes("theirs"));
  // One for the own write and one for xclip's. Had the notice of the own write counted again, this
  // would be start + 3.
  EXPECT_EQ(clipboard_->pasteboard_change_count(), start + 2);
  EXPECT_EQ(clipboard_->read_text().value(), "theirs");

  // Emptying the clipboard is an own write too, though its notice names no owner.
  ASSERT_TRUE(clipboard_->restore_pasteboard({}).has_value());
  EXPECT_EQ(clipboard_->pasteboard_change_count(), start + 3);
  other_client_writes({}, bytes("theirs again"));
  // The clearing and the second xclip write add one each; a notice of the clearing that counted
  // again would give start + 5.
  EXPECT_EQ(clipboard_->pasteboard_change_count(), start + 4);
}

TEST_F(X11ClipboardTest, TheRequestHookNamesTheTargetAndTheRequestingProcess) {
  // The hook runs on another thread than the test, so the list is guarded and the test is woken
  // through the condition variable.
  std::mutex mutex;
  std::condition_variable seen;
  std::vector<ServedRequest> served;
  clipboard_->set_request_hook([&](const ServedRequest& request) {
    std::lock_guard lock(mutex);
    served.push_back(request);
    seen.notify_all();
  });
  ASSERT_TRUE(clipboard_->write_text("for the hook").has_value());
  const auto reader = xclip(display(), {"-o"});
  ASSERT_EQ(reader.out, "for the hook");

  std::unique_lock lock(mutex);
  // The predicate is tested before waiting, so a hook that ran before this point is not missed.
  ASSERT_TRUE(seen.wait_for(lock, 20s, [&] { return !served.empty(); }));
  // Searched by target because requests for other targets may have been served as well.
  const auto text = std::find_if(served.begin(), served.end(),
                                 [](const ServedRequest& r) { return r.target == "UTF8_STRING"; });
  ASSERT_NE(text, served.end());
  EXPECT_NE(text->requestor_window, 0u);
  // When xclip reads, the process that was spawned makes the request itself, so the two pids must
  // agree.
  EXPECT_EQ(text->requestor_pid, reader.pid);
}

// Tells a requestor that its answer is in the property it named.
void answer_request(Display* display, const XSelectionRequestEvent& request) {
  // The fields repeat those of the request, which is how the requestor matches the answer to its
  // question. The property must hold its data before this is sent, since the requestor may read it
  // at once.
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = request.property;
  reply.xselection.time = request.time;
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  // No reply is awaited, so without the flush the event could stay in Xlib's output buffer.
  XFlush(display);
}

using testing_owners::ScriptedOwner;
using testing_owners::ScriptedTarget;
using Way = ScriptedTarget::Way;

TEST_F(X11ClipboardTest, ATargetThatNeverAnswersIsLeftOutAndTheRestAreSaved) {
  // The silent target stands in the middle, so the test shows that the one after it is still read.
  ScriptedOwner owner(display(), {{"image/png", Way::Whole, "png bytes"},
                                  {"application/x-never-answered", Way::Never},
                                  {"text/plain", Way::Whole, "kept"}});
  auto impatient = X11Clipboard::open(display(), {.request_limit = 300ms});
  const auto saved = impatient->snapshot_pasteboard();
  ASSERT_EQ(saved.items.size(), 1u);
  EXPECT_EQ(saved.items[0], (PasteboardItem{{"image/png", bytes("png bytes")}, {"text/plain", bytes("kept")}}));
  // A type that could not be read is named here while the others are kept; unread stays false
  // because the clipboard as a whole was readable.
  EXPECT_EQ(saved.left_out, (std::vector<std::string>{"application/x-never-answered"}));
  EXPECT_FALSE(saved.unread);
}

// Owners that would hold a snapshot for ever or fill the memory: each costs the snapshot its one
// deadline and its byte bound, and what did come is kept. The time bounds are generous: before,
// the trickle never ended and eight silent targets took eight request limits.
TEST_F(X11ClipboardTest, AnOwnerThatTricklesFloodsOrStaysSilentCostsOneDeadlineAndBoundedBytes) {
  // The extra targets are offered next to a plain text, and left_out lists the types the snapshot
  // must name as missing, in order.
  struct Case {
    const char* name;
    std::vector<ScriptedTarget> extra;
    std::vector<std::string> left_out;
  };
  const std::string kib(1024, 't');
  const std::string quarter_mib(256 * 1024, 'f');
  // Eight targets waiting 1 s each, one after another, would take 8 s and break the 7 s bound
  // below; the read limit of 2 s has to end the whole snapshot sooner.
  std::vector<ScriptedTarget> silent;
  std::vector<std::string> silent_names;
  for (int i = 0; i < 8; ++i) {
    silent_names.push_back(fmt::format("application/x-silent-{}", i));
    silent.push_back({silent_names.back(), Way::Never});
  }
  // The trickle's 300 ms is shorter than the request limit of 1 s, so that limit alone would not
  // stop it and the overall read limit must. The flood has no delay, so for it the byte bound
  // matters.
  const Case cases[] = {
      {"trickle", {{"application/x-trickle", Way::Trickle, kib, 300ms}}, {"application/x-trickle"}},
      {"flood", {{"application/x-flood", Way::Flood, quarter_mib, 0ms, std::size_t{32} << 20}}, {"application/x-flood"}},
      {"silent", silent, silent_names},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text comes first, so it is read before the extra targets use up the time or the bytes.
    std::vector<ScriptedTarget> targets = {{"text/plain", Way::Whole, "kept"}};
    targets.insert(targets.end(), c.extra.begin(), c.extra.end());
    ScriptedOwner owner(display(), targets);
    auto reader = X11Clipboard::open(display(), {.request_limit = 1s, .read_limit = 2s, .read_bytes = 1 << 20});
    const auto started = std::chrono::steady_clock::now();
    const auto saved = reader->snapshot_pasteboard();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0], (PasteboardItem{{"text/plain", bytes("kept")}}));
    EXPECT_EQ(saved.left_out, c.left_out);
    // The reader's bound is 1 MiB, or four pieces of 256 KiB. The check allows up to twice that,
    // for data the owner had already handed over when the reader stopped.
    EXPECT_LT(owner.bytes_served(), std::size_t{2} << 20) << "read on past the byte bound";
  }
}

TEST_F(X11ClipboardTest, AClipboardThatCannotBeReadIsNotEmptyAndARestoreLeavesItAlone) {
  // The owner names its targets only after 1.5 s, past the request limit.
  ScriptedOwner slow(display(), {{"UTF8_STRING", Way::Whole, "user-secret-clip"}}, 1500ms);
  // This 1 s limit passes before the owner's 1.5 s delay ends, so the list of targets never
  // arrives in time.
  auto reader = X11Clipboard::open(display(), {.request_limit = 1s});
  auto saved = reader->snapshot_pasteboard();
  // Items are empty as well, so only this flag separates the snapshot from one of an empty
  // clipboard. Restoring the latter clears the clipboard, which here would destroy the user's
  // contents.
  EXPECT_TRUE(saved.unread);
  EXPECT_TRUE(saved.items.empty());
  const auto refused = reader->restore_pasteboard(std::move(saved));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), "clipboard: the clipboard could not be read, so it was left as it is");
  // Reading through xclip, which waits longer than the reader did, shows that the slow owner still
  // holds the selection.
  EXPECT_EQ(xclip(display(), {"-o"}).out, "user-secret-clip");
}

TEST_F(X11ClipboardTest, ImagesReadFromPngOrTiffOffersAndWriteAsPng) {
  // A clipboard without an image is a success holding nullopt; an error is kept for an image that
  // cannot be decoded.
  EXPECT_EQ(clipboard_->read_image().value(), std::nullopt);

  // Two grey pixels in one row: each sample is repeated for red, green and blue and gets alpha
  // 255, so 10 becomes 10, 10, 10, 255.
  testing_images::PngLayout grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, {{10, 200}}};
  other_client_writes({"-t", "image/png"}, testing_images::png_of(grey));
  EXPECT_EQ(clipboard_->read_image().value()->rgba(), (Bytes{10, 10, 10, 255, 200, 200, 200, 255}));

  // One pixel wide and two high, so a swap of width and height would show. The six samples are two
  // RGB pixels, and each gains an alpha of 255.
  other_client_writes({"-t", "image/tiff"}, testing_images::tiff_of(1, 2, {1, 2, 3, 4, 5, 6}));
  auto from_tiff = clipboard_->read_image();
  ASSERT_TRUE(from_tiff.has_value()) << to_string(from_tiff.error());
  ASSERT_TRUE(from_tiff->has_value());
  EXPECT_EQ((*from_tiff)->height(), 2u);
  EXPECT_EQ((*from_tiff)->rgba(), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

  // Offered as PNG but not decodable, which must give an error and not pass for a clipboard
  // without an image.
  other_client_writes({"-t", "image/png"}, bytes("not a png at all"));
  auto broken = clipboard_->read_image();
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(to_string(broken.error()).starts_with("clipboard: clipboard image: ")) << to_string(broken.error());

  // Sixteen bytes for 2 x 2 RGBA pixels. The noise fills the alpha bytes too, so an alpha that was
  // dropped or multiplied into the colours on the way would make the images differ.
  auto image = ClipboardImage::make(noise(2 * 2 * 4, 3), 2, 2).value();
  ASSERT_TRUE(clipboard_->write_image(image).has_value());
  const auto served = xclip(display(), {"-o", "-t", "image/png"});
  // Compares decoded pixels, since the same image can be encoded as PNG in more than one way.
  EXPECT_EQ(decode_png(Bytes(served.out.begin(), served.out.end())).value(), image);
}

// A clipboard manager that copies the text on SAVE_TARGETS, as desktop managers do.
class TextSavingManager {
 public:
  // Prepares everything on the caller's thread and starts the serving thread last. From then on,
  // only that thread uses the connection until it is joined.
  explicit TextSavingManager(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    manager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    save_targets_ = XInternAtom(display_, "SAVE_TARGETS", False);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    XSetSelectionOwner(display_, manager_, window_, CurrentTime);
    // Waits until the server has handled the ownership request; otherwise the clipboard under test
    // could quit before a manager is there to be found.
    XSync(display_, False);
    thread_ = std::thread([this] { serve_one(); });
  }
  // saved() may have joined the thread already, hence the check. The connection is closed only
  // after the thread that uses it has ended.
  ~TextSavingManager() {
    if (thread_.joinable()) thread_.join();
    XCloseDisplay(display_);
  }
  // What was saved, once the one handover is over.
  std::string saved() {
    // The join is what makes reading saved_ without a lock correct. Call this only once, and only
    // when a handover is sure to come, since the thread ends only after serving one; a second join
    // would throw.
    thread_.join();
    return saved_;
  }

 private:
  void serve_one() {
    while (true) {
      XEvent event;
      XNextEvent(display_, &event);
      // Skips unrelated events, such as the property changes selected above, and requests for
      // other targets.
      if (event.type != SelectionRequest || event.xselectionrequest.target != save_targets_) continue;
      const auto request = event.xselectionrequest;
      // Asks the current clipboard owner for its text, to be left in the UTF8_STRING property of
      // this window.
      XConvertSelection(display_, clipboard_, utf8_, utf8_, window_, CurrentTime);
      XEvent answer;
      // Takes the first SelectionNotify and leaves other events in the queue; the lambda captures
      // nothing, so it converts to the function pointer Xlib expects.
      XIfEvent(
          display_, &answer, [](Display*, XEvent* e, XPointer) -> Bool { return e->type == SelectionNotify; },
          nullptr);
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      // The length counts units of four bytes, so 1 << 20 allows 4 MiB, and True deletes the
      // property once it has been read completely. If the property does not exist, data stays null
      // and saved_ remains empty.
      if (XGetWindowProperty(display_, window_, utf8_, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data != nullptr) {
        saved_.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
      // Sent only after the text has been copied: the answer tells the quitting application that
      // the handover is done, and its contents may vanish after that.
      answer_request(display_, request);
      return;
    }
  }

  Display* display_;
  Window window_;
  Atom manager_, save_targets_, clipboard_, utf8_;
  std::thread thread_;
  std::string saved_;
};

TEST_F(X11ClipboardTest, AtQuitTheContentsGoToTheClipboardManager) {
  TextSavingManager manager(display());
  ASSERT_TRUE(clipboard_->write_text("outlives the application").has_value());
  // Destroying the clipboard starts the handover, so the manager has to be set up before this and
  // stay alive through it.
  clipboard_.reset();
  EXPECT_EQ(manager.saved(), "outlives the application");
}

TEST_F(X11ClipboardTest, ALostServerLeavesAnEmptyClipboardThatRefusesWritesAndTheProcessRunsOn) {
  // As in the program, which ignores SIGPIPE: a request written to the dead socket fails instead.
  signal(SIGPIPE, SIG_IGN);
  ASSERT_TRUE(clipboard_->write_text("before").has_value());
  xvfb_->kill_now();
  // The first call to meet the broken connection finds it lost; none of them ends the process.
  EXPECT_EQ(clipboard_->pasteboard_string(), "");
  // A lost server gives a refused write here, while reads act as on an empty clipboard; neither
  // reports NotAvailable, which stands for a clipboard opened without a display.
  auto refused = clipboard_->write_text("after");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), "clipboard: the pasteboard rejected the contents");
  EXPECT_TRUE(clipboard_->snapshot_pasteboard().items.empty());
  EXPECT_EQ(clipboard_->read_image().value(), std::nullopt);
  // Destroyed inside the test body, so shutting down on the dead connection is part of what is
  // tested.
  clipboard_.reset();
}

TEST(X11ClipboardWithoutDisplay, EveryOperationIsNotAvailable) {
  const char* saved = std::getenv("DISPLAY");
  // A copy, because unsetenv may invalidate the pointer getenv returned.
  const std::optional<std::string> display = saved ? std::optional<std::string>(saved) : std::nullopt;
  unsetenv("DISPLAY");
  auto clipboard = X11Clipboard::open();
  // Put back right after the open and before the first check, so other tests in this process find
  // DISPLAY as it was.
  if (display) setenv("DISPLAY", display->c_str(), 1);

  const ClipboardError none{ClipboardError::NotAvailable{}};
  // Opening without a display still returns an object; callers need no null check and see the
  // state through available() and the errors.
  EXPECT_FALSE(clipboard->available());
  EXPECT_EQ(clipboard->read_text().error(), none);
  EXPECT_EQ(clipboard->write_text("x").error(), none);
  EXPECT_EQ(clipboard->write_text_async("x").take().error(), none);
  EXPECT_EQ(clipboard->read_image().error(), none);
  // Four bytes are exactly one RGBA pixel, so the image itself is valid and the error can only
  // come from the clipboard.
  EXPECT_EQ(clipboard->write_image(ClipboardImage::make(Bytes(4), 1, 1).value()).error(), none);
  EXPECT_EQ(clipboard->write_text_item("x", true).error(), none);
  EXPECT_EQ(clipboard->write_single_item({}).error(), none);
  EXPECT_EQ(clipboard->restore_pasteboard({}).error(), none);
  // The snapshot, the change count and the string have no way to return an error, so they give
  // empty values and 0.
  EXPECT_TRUE(clipboard->snapshot_pasteboard().items.empty());
  EXPECT_EQ(clipboard->pasteboard_change_count(), 0);
  EXPECT_EQ(clipboard->pasteboard_string(), "");
  EXPECT_EQ(to_string(none), "clipboard is not available on this host; install a host adapter that implements it");
}

}  // namespace
}  // namespace vesk_platform
