#pragma once
// Inside the HTTP client: one libcurl transfer, and the driver that runs a multi handle on the
// engine runtime (socket waits and the multi's timer on the driver task's strand). The multi is
// only ever touched on the runtime's reactor thread: by the driver, and by commands given on that
// thread (see DriverLink::submit).
#include "framework/base/channel.h"
#include "framework/net/http_client.h"
#include "framework/runtime/notify.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk_net::detail {

// The first field with this name, compared without regard to case; null when there is none.
const Header* find_header(const std::vector<Header>& headers, std::string_view name);

class Transfer;

// One easy handle and what its options point at. The callbacks' data, the error buffer and the
// socket hooks point here, not at a transfer, so they are set once for the handle's life instead
// of for every request: a request sets little more than its URL.
struct EasyHandle {
  EasyHandle() = default;
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  ~EasyHandle();

  CURL* easy = nullptr;
  // It has the client's own options (else libcurl's defaults), and no request's options.
  bool configured = false;
  // The multi whose socket open and close functions it carries (none: not set).
  const void* socket_hooks = nullptr;
  // The transfer using the handle now: the header and body callbacks report to it.
  Transfer* transfer = nullptr;
  // The URL the handle was last given (empty: none since it was made or reset, or an empty one,
  // which is always given again). libcurl keeps its own copy, and a redirect, which would change
  // it, is never followed, so the next request to the same address need not set it again (each
  // setting copies it and frees the old copy).
  std::string url;
  // `url` parsed, when it is an absolute http or https address that libcurl's parser takes: the
  // handle is given it (CURLOPT_CURLU) instead of the text, so that a transfer copies the parts
  // instead of parsing the address again (libcurl would parse it with the same flags). Its object
  // is kept for the next address.
  struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> parsed;
  bool uses_parsed = false;  // the handle has `parsed` as its CURLOPT_CURLU now
  // Room for a transfer's list of body pieces, kept empty between transfers so that a new one
  // need not allocate it again.
  std::vector<std::string> spare_chunks;
  char error[CURL_ERROR_SIZE] = {};
};

// Easy handles that one client's finished transfers leave for its next ones: resetting a handle
// costs less than making a new one, and it keeps its TLS session cache. Any thread may take or give.
class EasyPool {
 public:
  EasyPool();
  EasyPool(const EasyPool&) = delete;
  EasyPool& operator=(const EasyPool&) = delete;
  ~EasyPool();

  // A kept handle, else a new one with libcurl's default options (its `easy` null when libcurl
  // cannot make one).
  std::unique_ptr<EasyHandle> take();
  // Keeps a handle that is in no multi handle (or cleans it up when enough are kept).
  void give(std::unique_ptr<EasyHandle> handle);

  // The header list of a request without fields of its own: "Expect:" alone. Never changed, and
  // it outlives every handle of the pool (each transfer holds the pool).
  curl_slist* bare_headers() const { return bare_headers_; }

  // The client's name cache, which its handles share (null when libcurl could not make one; each
  // handle then uses its multi's own). The same cache as a multi's, with fewer slots: libcurl walks
  // all of them to drop stale names after every request. The pool outlives each handle and the
  // multi, whose cached connections still refer to its entries when it is cleaned up.
  CURLSH* share() const { return share_; }

 private:
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* pool);
  static void unlock_share(CURL*, curl_lock_data data, void* pool);

  static constexpr std::size_t kKept = 8;
  std::mutex mutex_;
  std::vector<std::unique_ptr<EasyHandle>> idle_;
  curl_slist* bare_headers_ = nullptr;
  // One lock for each kind of shared data: a handle may be made, reset or cleaned up on any thread
  // while the driver's thread uses the cache.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  CURLSH* share_ = nullptr;
};

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  explicit Transfer(std::shared_ptr<EasyPool> pool);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets every option of `request` under `options`, taking what it keeps from it; an
  // InvalidRequest error when it cannot.
  std::optional<HttpError> prepare(const HttpClientOptions& options, HttpRequest&& request);

  CURL* easy() const { return easy_; }
  EasyHandle& handle() const { return *handle_; }

  // Called on the driver strand.
  void finished(CURLcode code);
  // Ends the transfer with our own message (driver gone, not started).
  void fail_now(std::string message);

  // The response head, moved out for the one response made from it (after head_done).
  struct Head {
    unsigned status = 0;
    std::vector<Header> headers;
    std::string version;
  };
  // How far the transfer is, without copying the head.
  struct Progress {
    bool head_done = false;
    bool done = false;
    CURLcode result = CURLE_OK;
  };
  Progress progress() const;
  // The progress, and the head moved out into `*head` when it is done: one look under the lock
  // for a sender waiting for its response.
  Progress progress_taking_head(Head* head);
  // Pops the next body piece; nothing when none is waiting, and then `*progress` says how far
  // the transfer is (read under the same lock). Sets `*want_unpause` when the transfer was paused
  // and the buffer is now low, and `*ended` when the body has ended well with nothing left to pop
  // (after this piece, or with none), so that its reader need not look again.
  std::optional<std::string> pop_chunk(bool* want_unpause, Progress* progress, bool* ended);
  HttpError error_now() const;

  const vesk_runtime::Notify& notify() const { return notify_; }

  bool in_multi = false;  // driver strand only

  // Where the multi collects the transfers to wake once its call into libcurl has returned (set
  // by the multi when it takes the transfer; driver strand only). Without it a wake-up goes out
  // at once.
  using WakeList = std::vector<std::shared_ptr<Transfer>>;
  WakeList* wake_list = nullptr;
  bool wake_listed = false;  // in *wake_list already

 private:
  // The options that are the same for every request of the client.
  void set_client_options(const HttpClientOptions& options);
  // `handle` is the EasyHandle, whose transfer is this one.
  static size_t on_header(char* data, size_t size, size_t count, void* handle);
  static size_t on_write(char* data, size_t size, size_t count, void* handle);
  // Wakes the reader, or lists the transfer for the multi to wake (see wake_list).
  void wake();

  std::shared_ptr<EasyPool> pool_;
  std::unique_ptr<EasyHandle> handle_;
  CURL* easy_ = nullptr;
  // This request set options beyond its URL (a method, a body, fields of its own), which a kept
  // handle must not carry on to the next one.
  bool request_options_ = false;
  curl_slist* header_list_ = nullptr;
  curl_mime* mime_ = nullptr;
  std::string body_;
  std::string method_;

  // What the awaiting side sees; all under mutex. Only the driver's thread writes it, so there it
  // may also be read without the lock.
  struct View {
    bool head_done = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    std::string error;
    unsigned status = 0;
    std::vector<Header> headers;
    std::string version;
  };

  mutable std::mutex mutex_;
  View view_;
  // The head being read, and why it was refused: the driver's thread alone touches these.
  std::vector<Header> pending_headers_;
  std::optional<std::string> refused_;
  std::vector<std::string> chunks_;  // body pieces; those before next_chunk_ have been read
  std::size_t next_chunk_ = 0;
  std::size_t buffered_ = 0;
  bool paused_ = false;
  bool ever_paused_ = false;
  vesk_runtime::Notify notify_;
};

struct Command {
  enum class Op { Add, Remove, Unpause } op;
  std::shared_ptr<Transfer> transfer;
};

class Multi;

// What the client's side and its driver task share.
struct DriverState {
  std::atomic<std::size_t> active{0};  // transfers in the multi handle
  // Commands in the channel that the driver has not handled yet.
  std::atomic<std::size_t> queued{0};
  // The thread that runs the driver, set once the driver runs. The multi is only ever touched on
  // that thread, so `multi` is written and read there only.
  std::atomic<std::thread::id> driver_thread{};
  std::weak_ptr<Multi> multi;
};

// Shared by the client and its responses: the way to the driver task.
class DriverLink {
 public:
  vesk::Sender<Command> commands;
  std::shared_ptr<EasyPool> easies = std::make_shared<EasyPool>();
  std::shared_ptr<DriverState> state = std::make_shared<DriverState>();
  vesk_runtime::AbortOnDrop<void> task;  // set by the client; the last link aborts the driver

  // Hands the command to the driver; false when the driver is gone. On the driver's own thread,
  // with nothing queued before it, the multi takes it at once: a request then goes out without a
  // round through the runtime's queue.
  bool submit(Command command);
};

// The driver task: runs until every command sender is gone or the runtime shuts down; on its way
// out it removes every transfer (reported as failed) and closes the pool.
boost::asio::awaitable<void> run_driver(vesk::Receiver<Command> commands, HttpClientOptions options,
                                        std::shared_ptr<DriverState> state, std::shared_ptr<EasyPool> easies);

}  // namespace vesk_net::detail
