#pragma once
// Inside the HTTP client: one libcurl transfer, and the driver that runs a multi handle on the
// engine runtime (socket waits and the multi's timer on the driver task's strand).
#include "framework/base/channel.h"
#include "framework/net/http_client.h"
#include "framework/runtime/notify.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk_net::detail {

// The first field with this name, compared without regard to case; null when there is none.
const Header* find_header(const std::vector<Header>& headers, std::string_view name);

// Easy handles that one client's finished transfers leave for its next ones: resetting a handle
// costs less than making a new one, and it keeps its TLS session cache. Any thread may take or give.
class EasyPool {
 public:
  EasyPool() = default;
  EasyPool(const EasyPool&) = delete;
  EasyPool& operator=(const EasyPool&) = delete;
  ~EasyPool();

  // A handle with libcurl's default options, or null when libcurl cannot make one.
  CURL* take();
  // Keeps a handle that has been reset and is in no multi handle (or cleans it up when enough
  // are kept).
  void give(CURL* easy);

 private:
  static constexpr std::size_t kKept = 8;
  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

class Transfer {
 public:
  explicit Transfer(std::shared_ptr<EasyPool> pool);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets every option of `request` under `options`; an InvalidRequest error when it cannot.
  std::optional<HttpError> prepare(const HttpClientOptions& options, HttpRequest request);

  CURL* easy() const { return easy_; }

  // Called on the driver strand.
  void finished(CURLcode code);
  // Ends the transfer with our own message (driver gone, not started).
  void fail_now(std::string message);

  // What the awaiting side sees; all under mutex.
  struct View {
    bool head_done = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    std::string error;
    unsigned status = 0;
    std::vector<Header> headers;
    std::string version;
  };
  View view() const;
  // How far the transfer is, without copying the head.
  struct Progress {
    bool head_done = false;
    bool done = false;
    CURLcode result = CURLE_OK;
  };
  Progress progress() const;
  // Pops the next body piece; nothing when none is waiting. Sets `*want_unpause` when the
  // transfer was paused and the buffer is now low.
  std::optional<std::string> pop_chunk(bool* want_unpause);
  HttpError error_now() const;

  const vesk_runtime::Notify& notify() const { return notify_; }

  bool in_multi = false;  // driver strand only

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_write(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<EasyPool> pool_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_mime* mime_ = nullptr;
  std::string body_;
  std::string method_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  mutable std::mutex mutex_;
  View view_;
  std::vector<Header> pending_headers_;
  std::optional<std::string> refused_;  // why the response head was refused
  std::deque<std::string> chunks_;
  std::size_t buffered_ = 0;
  bool paused_ = false;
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
                                        std::shared_ptr<DriverState> state);

}  // namespace vesk_net::detail
