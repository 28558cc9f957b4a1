#include "framework/net/curl_driver.h"

#include "framework/net/header_check.h"
#include "framework/runtime/channel_async.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace vesk_net::detail {

namespace asio = boost::asio;

namespace {
// A reader this far behind pauses the transfer until it catches up.
constexpr std::size_t kPauseAbove = 1 << 20;
constexpr std::size_t kResumeBelow = 256 << 10;

// Inlined: a received head calls it for every line and every field name.
[[gnu::always_inline]] inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// What may not end a received header's value: a blank, or a control byte, which is blanked.
[[gnu::always_inline]] inline bool is_blank_or_control(char c) { return c == ' ' || c == '\t' || is_blanked_control(c); }

// Differing Content-Length values (in several fields or in one list) leave the body's length
// unknown (RFC 9112, 6.3): reading by either value could take part of the next response as this
// body. The same value repeated is harmless.
bool has_conflicting_lengths(const std::vector<Header>& headers) {
  std::optional<std::string_view> first;
  for (const auto& h : headers) {
    if (h.name.size() != 14 || strncasecmp(h.name.c_str(), "content-length", 14) != 0) continue;
    std::string_view list = h.value;
    for (;;) {
      const auto comma = list.find(',');
      const std::string_view value = trim(list.substr(0, comma));
      if (!first) {
        first = value;
      } else if (value != *first) {
        return true;
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return false;
}

}  // namespace

const Header* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (h.name.size() == name.size() && strncasecmp(h.name.c_str(), name.data(), name.size()) == 0) return &h;
  }
  return nullptr;
}

// ---- EasyPool ----

// No "Expect: 100-continue" round trip before a body.
constexpr const char* kNoExpect = "Expect:";

EasyHandle::~EasyHandle() {
  if (easy) curl_easy_cleanup(easy);
}

EasyPool::EasyPool() : bare_headers_(curl_slist_append(nullptr, kNoExpect)), share_(curl_share_init()) {
  if (!share_) return;
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &EasyPool::lock_share);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &EasyPool::unlock_share);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  if (curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
    curl_share_cleanup(share_);
    share_ = nullptr;
  }
}

EasyPool::~EasyPool() {
  idle_.clear();
  // Every handle is gone by now (each transfer and the multi hold the pool).
  if (share_) curl_share_cleanup(share_);
  curl_slist_free_all(bare_headers_);
}

void EasyPool::lock_share(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
  static_cast<EasyPool*>(pool)->share_locks_[static_cast<std::size_t>(data)].lock();
}

void EasyPool::unlock_share(CURL*, curl_lock_data data, void* pool) {
  static_cast<EasyPool*>(pool)->share_locks_[static_cast<std::size_t>(data)].unlock();
}

std::unique_ptr<EasyHandle> EasyPool::take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  auto handle = std::make_unique<EasyHandle>();
  handle->easy = curl_easy_init();
  return handle;
}

void EasyPool::give(std::unique_ptr<EasyHandle> handle) {
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kKept) {
      idle_.push_back(std::move(handle));
      return;
    }
  }
  // Cleaned up here, outside the lock.
}

// ---- Transfer ----

Transfer::Transfer(std::shared_ptr<EasyPool> pool) : pool_(std::move(pool)), handle_(pool_->take()) {
  easy_ = handle_->easy;
  chunks_.swap(handle_->spare_chunks);
}

Transfer::~Transfer() {
  if (!easy_) return;
  // No lock: this is the last reference, so no other thread can reach the transfer any more.
  const bool keep_options = handle_->configured && view_.done && view_.result == CURLE_OK && !ever_paused_;
  if (keep_options && request_options_) {
    // A transfer that ended well leaves the handle as the next one of this client expects it: the
    // client's own options stay, and this request's options, which point into this transfer, go.
    // The form is unbound before it is freed. (A plain GET set none of these.)
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(e, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, pool_->bare_headers());
    // Last: each of the body options above also sets the method.
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (!keep_options) {
    // Anything else (a failure, a pause, a transfer dropped on the way) starts the handle afresh:
    // the reset forgets every option, also those pointing into this transfer, and unbinds the form.
    curl_easy_reset(easy_);
    handle_->configured = false;
    handle_->socket_hooks = nullptr;
    handle_->url.clear();
    handle_->uses_parsed = false;
  }
  handle_->transfer = nullptr;
  chunks_.clear();
  handle_->spare_chunks.swap(chunks_);
  if (mime_) curl_mime_free(mime_);
  if (header_list_) curl_slist_free_all(header_list_);
  pool_->give(std::move(handle_));
}

void Transfer::set_client_options(const HttpClientOptions& options) {
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // An address without a scheme is not guessed to be plain http.
  curl_easy_setopt(e, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  if (!options.system_roots) {
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  if (!options.extra_roots_pem.empty()) {
    std::string bundle;
    for (const auto& pem : options.extra_roots_pem) bundle += pem + "\n";
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  }
  switch (options.version) {
    case HttpVersion::Http1_1: curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1); break;
    case HttpVersion::Http2Tls: curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS); break;
    case HttpVersion::Http2PriorKnowledge:
      curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE);
      break;
  }
  if (options.version != HttpVersion::Http1_1) {
    // A request to a host whose connection is still being set up waits for that connection's
    // answer on multiplexing instead of opening a second one: requests started together share
    // one HTTP/2 connection. (Over HTTP/1.1 it only waits and then opens its own.)
    curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
  }
  if (options.connect_timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  }
  if (options.request_timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.request_timeout.count()));
  }
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(options.pool_idle_timeout.count()));
  if (options.tcp_keepalive_idle) {
    const long idle = std::max<long>(1, static_cast<long>(options.tcp_keepalive_idle->count()));
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, idle);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, idle);
  }
  if (options.http2_keepalive_interval) {
    curl_easy_setopt(e, CURLOPT_UPKEEP_INTERVAL_MS, static_cast<long>(options.http2_keepalive_interval->count()));
  }
  if (!options.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  // These point at the handle's own record, which names the transfer using it (see EasyHandle).
  curl_easy_setopt(e, CURLOPT_HEADERDATA, handle_.get());
  curl_easy_setopt(e, CURLOPT_WRITEDATA, handle_.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, handle_->error);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, pool_->bare_headers());
  if (pool_->share()) curl_easy_setopt(e, CURLOPT_SHARE, pool_->share());
}

namespace {
// Gives the handle its address: parsed here when libcurl would parse it as it is (an absolute
// http or https address; others, and any it refuses, go as text, for libcurl to take or refuse
// as before). The text option is cleared first, which makes the next transfer take the address
// from the parsed one.
bool set_url(EasyHandle& handle, const std::string& url) {
  const std::string_view text = url;
  if (text.starts_with("http://") || text.starts_with("https://")) {
    if (!handle.parsed) handle.parsed.reset(curl_url());
    if (handle.parsed && curl_url_set(handle.parsed.get(), CURLUPART_URL, url.c_str(),
                                      CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
      curl_easy_setopt(handle.easy, CURLOPT_URL, nullptr);
      curl_easy_setopt(handle.easy, CURLOPT_CURLU, handle.parsed.get());
      handle.uses_parsed = true;
      return true;
    }
  }
  if (handle.uses_parsed) {
    curl_easy_setopt(handle.easy, CURLOPT_CURLU, nullptr);
    handle.uses_parsed = false;
  }
  return curl_easy_setopt(handle.easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
}
}  // namespace

std::optional<HttpError> Transfer::prepare(const HttpClientOptions& options, HttpRequest&& request) {
  auto invalid = [](std::string message) { return HttpError{HttpErrorKind::InvalidRequest, std::move(message), false}; };
  if (!easy_) return invalid("cannot create a transfer");
  for (const auto& h : request.headers) {
    if (auto problem = header_problem(h.name, h.value)) return invalid(*problem);
  }
  if (!is_valid_header_value(request.method) || request.method.empty() ||
      request.method.find(' ') != std::string::npos) {
    return invalid("invalid request method");
  }
  // The address the handle has already passed this check when it was set.
  const bool same_url = !request.url.empty() && handle_->url == request.url;
  // A plain scan: find_first_of looks each character up in the set, which cost more than all the
  // request's other checks together.
  const bool breaks_line = !same_url && std::any_of(request.url.begin(), request.url.end(), [](char c) {
    return c == '\0' || c == '\r' || c == '\n' || c == ' ';
  });
  if (breaks_line) {
    return invalid("invalid URL: white space or control characters");
  }
  // The pool is this client's, so a handle it kept has this client's options already, and it is
  // set for a GET with the bare header list (the state a kept handle is left in).
  if (!handle_->configured) set_client_options(options);
  handle_->configured = true;
  handle_->transfer = this;
  handle_->error[0] = '\0';
  // Compared as views: against a literal's pointer, each comparison would first measure it.
  const std::string_view method = request.method;
  request_options_ = method != "GET" || !request.headers.empty() ||
                     !std::holds_alternative<std::monostate>(request.body);
  // Every request text stays with the transfer: libcurl keeps pointers to some of them.
  body_.clear();
  CURL* e = easy_;
  if (!same_url) {
    handle_->url.clear();
    if (!set_url(*handle_, request.url)) return invalid("invalid URL");
    handle_->url = request.url;
  }
  if (method == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);

  const bool has_content_type = find_header(request.headers, "content-type") != nullptr;
  auto* raw = std::get_if<std::string>(&request.body);
  // A request that adds no field uses the pool's list instead of building the same one again.
  if (!request.headers.empty() || raw) {
    for (const auto& h : request.headers) {
      std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      header_list_ = curl_slist_append(header_list_, line.c_str());
    }
    header_list_ = curl_slist_append(header_list_, kNoExpect);
  }

  if (raw) {
    body_ = std::move(*raw);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.data());
    if (!has_content_type) header_list_ = curl_slist_append(header_list_, "Content-Type:");
  } else if (auto* form = std::get_if<Multipart>(&request.body)) {
    mime_ = curl_mime_init(e);
    for (const auto& part : form->parts) {
      if (auto problem = header_problem("content-disposition", part.name)) return invalid(*problem);
      curl_mimepart* p = curl_mime_addpart(mime_);
      curl_mime_name(p, part.name.c_str());
      curl_mime_data(p, part.data.data(), part.data.size());
      if (part.file_name) curl_mime_filename(p, part.file_name->c_str());
      if (part.content_type) curl_mime_type(p, part.content_type->c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, mime_);
  }
  if (header_list_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list_);
  // CUSTOMREQUEST keeps a pointer: keep the method text alive with the transfer.
  const bool custom_method = method != "GET" && method != "HEAD";
  method_ = std::move(request.method);
  if (custom_method) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  return std::nullopt;
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* handle) {
  auto* self = static_cast<EasyHandle*>(handle)->transfer;
  if (!self) return 0;
  // The head is gathered on the driver's thread alone (the only one that writes head_done too);
  // the lock is taken once, to hand it to the reader.
  if (self->view_.head_done) return size * count;  // trailers
  const auto text = trim(std::string_view(data, size * count));
  if (text.empty()) {
    long code = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) {
      self->pending_headers_.clear();  // an interim response; the real one follows
      return size * count;
    }
    if (has_conflicting_lengths(self->pending_headers_)) {
      // libcurl 7.88 reads such a body by the last value; refuse it instead.
      self->refused_ = "the response gives different Content-Length values";
      return 0;  // ends the transfer
    }
    long version = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_HTTP_VERSION, &version);
    {
      std::lock_guard lock(self->mutex_);
      self->view_.head_done = true;
      self->view_.status = static_cast<unsigned>(code);
      self->view_.headers = std::move(self->pending_headers_);
      self->view_.version = version == CURL_HTTP_VERSION_2_0 ? "2" : version == CURL_HTTP_VERSION_1_0 ? "1.0" : "1.1";
    }
    self->wake();
  } else if (text.size() >= 5 && std::memcmp(text.data(), "HTTP/", 5) == 0) {  // a status line
    self->pending_headers_.clear();
  } else if (auto colon = text.find(':'); colon != std::string_view::npos) {
    // Room for a usual head at once rather than growing field by field.
    if (self->pending_headers_.empty()) self->pending_headers_.reserve(8);
    // A control byte is blanked, so one at either end leaves no space behind: the value keeps
    // what lies between the first and the last byte that is neither blank nor control, and only
    // the control bytes within it are blanked (none, usually).
    std::string_view value = text.substr(colon + 1);
    while (!value.empty() && is_blank_or_control(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_blank_or_control(value.back())) value.remove_suffix(1);
    auto& field =
        self->pending_headers_.emplace_back(Header{std::string(trim(text.substr(0, colon))), std::string(value)});
    if (std::any_of(value.begin(), value.end(), is_blanked_control)) blank_control_characters(field.value);
  }
  return size * count;
}

size_t Transfer::on_write(char* data, size_t size, size_t count, void* handle) {
  auto* self = static_cast<EasyHandle*>(handle)->transfer;
  if (!self) return 0;
  const size_t n = size * count;
  {
    std::lock_guard lock(self->mutex_);
    if (self->buffered_ > kPauseAbove) {
      self->paused_ = true;
      self->ever_paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (n > 0) {
      // Drop the pieces already read once they are half the list, so a reader that never
      // quite catches up does not grow it without end.
      if (self->next_chunk_ > 0 && self->next_chunk_ * 2 >= self->chunks_.size()) {
        self->chunks_.erase(self->chunks_.begin(), self->chunks_.begin() + static_cast<std::ptrdiff_t>(self->next_chunk_));
        self->next_chunk_ = 0;
      }
      self->chunks_.emplace_back(data, n);
      self->buffered_ += n;
    }
  }
  self->wake();
  return n;
}

void Transfer::wake() {
  if (!wake_list) {
    notify_.notify();
  } else if (!wake_listed) {
    wake_listed = true;
    wake_list->push_back(shared_from_this());
  }
}

void Transfer::finished(CURLcode code) {
  {
    std::lock_guard lock(mutex_);
    view_.done = true;
    view_.result = code;
    if (refused_) {
      view_.error = *refused_;
    } else if (code != CURLE_OK) {
      const std::string detail = handle_->error;
      view_.error = detail.empty() ? curl_easy_strerror(code) : fmt::format("{}: {}", curl_easy_strerror(code), detail);
    }
  }
  wake();
}

void Transfer::fail_now(std::string message) {
  {
    std::lock_guard lock(mutex_);
    if (view_.done) return;
    view_.done = true;
    view_.result = CURLE_ABORTED_BY_CALLBACK;
    view_.error = std::move(message);
  }
  notify_.notify();
}

Transfer::Progress Transfer::progress() const {
  std::lock_guard lock(mutex_);
  return Progress{view_.head_done, view_.done, view_.result};
}

Transfer::Progress Transfer::progress_taking_head(Head* head) {
  std::lock_guard lock(mutex_);
  if (view_.head_done) {
    head->status = view_.status;
    head->headers = std::move(view_.headers);
    head->version = std::move(view_.version);
  }
  return Progress{view_.head_done, view_.done, view_.result};
}

std::optional<std::string> Transfer::pop_chunk(bool* want_unpause, Progress* progress, bool* ended) {
  std::lock_guard lock(mutex_);
  const bool ended_well = view_.done && view_.result == CURLE_OK;
  if (next_chunk_ == chunks_.size()) {
    *progress = Progress{view_.head_done, view_.done, view_.result};
    *ended = ended_well;
    return std::nullopt;
  }
  std::string chunk = std::move(chunks_[next_chunk_++]);
  if (next_chunk_ == chunks_.size()) {
    chunks_.clear();
    next_chunk_ = 0;
    *ended = ended_well;
  }
  buffered_ -= chunk.size();
  if (paused_ && buffered_ < kResumeBelow) {
    paused_ = false;
    *want_unpause = true;
  }
  return chunk;
}

HttpError Transfer::error_now() const {
  std::lock_guard lock(mutex_);
  const bool timed_out = view_.result == CURLE_OPERATION_TIMEDOUT;
  return HttpError{view_.head_done ? HttpErrorKind::Body : HttpErrorKind::NoResponse, view_.error, timed_out};
}

// ---- the multi driver ----

namespace {
// The executor under the driver task's strand. The multi's socket waits and timers complete on it
// directly: the multi is only ever touched on the reactor thread, which alone runs the io_context
// (other tasks' commands reach it there without its strand, see DriverLink::submit), so going
// through the strand's queue and lock for every event would protect nothing. Held as its own type,
// so that their completions need no type-erased executor either.
using ReactorExecutor = asio::io_context::executor_type;

ReactorExecutor reactor_executor(const asio::any_io_executor& executor) {
  if (const auto* strand = executor.target<asio::strand<ReactorExecutor>>()) return strand->get_inner_executor();
  if (const auto* plain = executor.target<ReactorExecutor>()) return *plain;
  // The engine runtime runs on an io_context (see runtime_core.h).
  return static_cast<asio::io_context&>(asio::query(executor, asio::execution::context)).get_executor();
}
}  // namespace

class Multi : public std::enable_shared_from_this<Multi> {
 public:
  Multi(asio::any_io_executor executor, HttpClientOptions options, std::shared_ptr<DriverState> state,
        std::shared_ptr<EasyPool> easies)
      : executor_(reactor_executor(executor)), options_(std::move(options)), timer_(executor_), upkeep_(executor_),
        state_(std::move(state)), easies_(std::move(easies)), multi_(curl_multi_init()) {}

  ~Multi() {
    closing_ = true;
    timer_.cancel();
    upkeep_.cancel();
    for (auto& transfer : running_) {
      curl_multi_remove_handle(multi_, transfer->easy());
      transfer->in_multi = false;
      transfer->wake_list = nullptr;
      transfer->fail_now("the HTTP client has shut down");
    }
    state_->active.store(0);
    for (auto& transfer : to_wake_) {
      transfer->wake_listed = false;
      transfer->notify().notify();
    }
    to_wake_.clear();
    running_.clear();
    idle_.clear();
    // Stop watching before libcurl closes its sockets.
    for (auto& [fd, watch] : sockets_) watch->descriptor.release();
    sockets_.clear();
    curl_multi_cleanup(multi_);
  }

  void start() {
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Multi::on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Multi::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    if (options_.http2_keepalive_interval) schedule_upkeep();
  }

  // True while one of the multi's own calls runs: a command must then wait for the driver.
  bool busy() const { return depth_ > 0; }

  void handle(const Command& command) {
    handle_now(command);
    // Queued, not run here: this may be a coroutine's own call (see DriverLink::submit).
    deliver_wakes(false);
  }

 private:
  void handle_now(const Command& command) {
    const Busy busy(*this);
    auto& t = command.transfer;
    switch (command.op) {
      case Command::Op::Add: {
        if (t->in_multi) return;
        // Connections take these from the transfer that opens them: the multi opens and closes
        // its own connection sockets, so that their watches stay from one transfer to the next.
        // A handle keeps them from one of its transfers to the next (its pool has this multi
        // alone); a reset handle is given them again.
        if (auto& handle = t->handle(); handle.socket_hooks != this) {
          curl_easy_setopt(t->easy(), CURLOPT_OPENSOCKETFUNCTION, &Multi::on_open_socket);
          curl_easy_setopt(t->easy(), CURLOPT_OPENSOCKETDATA, this);
          curl_easy_setopt(t->easy(), CURLOPT_CLOSESOCKETFUNCTION, &Multi::on_close_socket);
          curl_easy_setopt(t->easy(), CURLOPT_CLOSESOCKETDATA, this);
          handle.socket_hooks = this;
        }
        if (curl_multi_add_handle(multi_, t->easy()) != CURLM_OK) {
          t->fail_now("cannot start the transfer");
          return;
        }
        t->in_multi = true;
        t->wake_list = &to_wake_;
        running_.push_back(t);
        state_->active.store(running_.size());
        break;
      }
      case Command::Op::Remove:
        remove(t);
        break;
      case Command::Op::Unpause:
        if (t->in_multi) curl_easy_pause(t->easy(), CURLPAUSE_CONT);
        break;
    }
    check_done();
    run_due();
  }

  struct Busy {
    explicit Busy(Multi& m) : multi(m) { ++multi.depth_; }
    ~Busy() { --multi.depth_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    Multi& multi;
  };

  // A connection's socket is watched from when libcurl first asks for it until it closes it: a
  // kept connection's next transfer asks again for the same socket, and a watch made anew each
  // time would register it with the reactor again (and make it non-blocking again). Any other
  // socket libcurl asks about (the resolver's wake-up pair) it closes itself right after it stops
  // asking, so its watch goes then.
  struct Watch {
    explicit Watch(const ReactorExecutor& ex, curl_socket_t fd, std::uint64_t id, bool connection)
        : descriptor(ex, fd), id(id), connection(connection) {}
    asio::posix::basic_stream_descriptor<ReactorExecutor> descriptor;
    std::uint64_t id;
    bool connection;  // opened by on_open_socket, closed through on_close_socket
    int wanted = 0;  // what libcurl waits for; none while the connection idles in the pool
    bool reading = false;
    bool writing = false;
    bool waited_to_write = false;  // the reactor watches this socket for writability from then on
  };

  void remove(const std::shared_ptr<Transfer>& t) {
    if (!t->in_multi) return;
    curl_multi_remove_handle(multi_, t->easy());
    t->in_multi = false;
    t->wake_list = nullptr;
    // Kept briefly: the easy handle's last connection bookkeeping happens during removal.
    if (auto it = find_running(t->easy()); it != running_.end()) forget_running(it);
    keep_for_upkeep(t);
  }

  std::vector<std::shared_ptr<Transfer>>::iterator find_running(CURL* easy) {
    return std::find_if(running_.begin(), running_.end(), [easy](const auto& t) { return t->easy() == easy; });
  }

  void forget_running(std::vector<std::shared_ptr<Transfer>>::iterator it) {
    std::swap(*it, running_.back());
    running_.pop_back();
    state_->active.store(running_.size());
  }

  // Finished transfers are kept (a few) so that the pool's idle connections can be kept alive.
  void keep_for_upkeep(const std::shared_ptr<Transfer>& t) {
    if (!options_.http2_keepalive_interval) return;
    idle_.push_back(t);
    if (idle_.size() > 4) idle_.erase(idle_.begin());
  }

  void check_done() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = find_running(msg->easy_handle);
      if (it == running_.end()) continue;
      auto t = *it;
      const CURLcode code = msg->data.result;
      curl_multi_remove_handle(multi_, t->easy());
      t->in_multi = false;
      forget_running(it);
      t->finished(code);
      t->wake_list = nullptr;
      keep_for_upkeep(t);
    }
  }

  // From a handler of the reactor's own (a socket or the timer), so the readers woken by what
  // libcurl did may run right here, once libcurl has returned.
  void action(curl_socket_t fd, int events) {
    {
      const Busy busy(*this);
      int running = 0;
      due_now_ = false;
      curl_multi_socket_action(multi_, fd, events, &running);
      check_done();
      run_due();
    }
    deliver_wakes(true);
  }

  // Wakes the readers of the transfers that libcurl's callbacks listed, now that no libcurl call
  // is running: at once (`here`, on this thread when their strands are free) or queued. A reader
  // run here may come back into the multi; what is listed meanwhile is queued by that call, so a
  // batch never grows while it is delivered and holds each transfer only until its reader ran.
  void deliver_wakes(bool here) {
    if (!here || delivering_) {
      for (auto& t : to_wake_) {
        t->wake_listed = false;
        t->notify().notify();
      }
      to_wake_.clear();
      return;
    }
    struct Delivering {
      Multi& multi;
      explicit Delivering(Multi& m) : multi(m) { multi.delivering_ = true; }
      ~Delivering() {
        multi.batch_.clear();
        multi.delivering_ = false;
      }
      Delivering(const Delivering&) = delete;
      Delivering& operator=(const Delivering&) = delete;
    } delivering(*this);
    batch_.swap(to_wake_);
    for (auto& t : batch_) {
      t->wake_listed = false;
      t->notify().notify_here();
      t.reset();
    }
  }

  // Runs the timeout action libcurl asked for with a zero timeout, as often as it asks again.
  void run_due() {
    while (due_now_ && !closing_) {
      due_now_ = false;
      int running = 0;
      curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
      check_done();
    }
  }

  void arm(Watch& w) {
    std::weak_ptr<Multi> weak = weak_from_this();
    const auto fd = w.descriptor.native_handle();
    const auto id = w.id;
    if ((w.wanted & CURL_POLL_IN) && !w.reading) {
      w.reading = true;
      w.descriptor.async_wait(asio::posix::descriptor_base::wait_read, [weak, fd, id](boost::system::error_code ec) {
        if (auto self = weak.lock()) self->ready(fd, id, CURL_CSELECT_IN, ec);
      });
    }
    if ((w.wanted & CURL_POLL_OUT) && !w.writing) {
      w.writing = true;
      w.waited_to_write = true;
      w.descriptor.async_wait(asio::posix::descriptor_base::wait_write, [weak, fd, id](boost::system::error_code ec) {
        if (auto self = weak.lock()) self->ready(fd, id, CURL_CSELECT_OUT, ec);
      });
    }
  }

  void ready(curl_socket_t fd, std::uint64_t id, int event, boost::system::error_code ec) {
    if (closing_) return;
    auto it = sockets_.find(fd);
    if (it == sockets_.end() || it->second->id != id) return;
    if (event == CURL_CSELECT_IN) it->second->reading = false;
    if (event == CURL_CSELECT_OUT) it->second->writing = false;
    if (ec == asio::error::operation_aborted) return;
    // A wait that libcurl has stopped asking for since (the connection went back to the pool):
    // libcurl looks at an idle connection itself before it uses it again.
    const int asked = event == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT;
    if ((it->second->wanted & asked) == 0) return;
    action(fd, ec ? CURL_CSELECT_ERR : event);
    // The watch may be gone or changed by now.
    it = sockets_.find(fd);
    if (it != sockets_.end() && it->second->id == id) arm(*it->second);
  }

  static int on_socket(CURL*, curl_socket_t fd, int what, void* self_ptr, void*) {
    auto* self = static_cast<Multi*>(self_ptr);
    if (self->closing_) return 0;
    if (what == CURL_POLL_REMOVE) {
      auto it = self->sockets_.find(fd);
      if (it == self->sockets_.end()) return 0;
      if (it->second->connection) {
        // Not closed yet (that comes through on_close_socket): the watch stays for the next transfer.
        it->second->wanted = 0;
      } else {
        it->second->descriptor.release();  // libcurl owns and closes the socket
        self->sockets_.erase(it);
      }
      return 0;
    }
    auto it = self->sockets_.find(fd);
    if (it != self->sockets_.end() && it->second->wanted == 0 && it->second->waited_to_write &&
        (what & CURL_POLL_OUT) == 0) {
      // A kept connection that once waited to write (to connect, or to send a body) and now only
      // reads. Each read wait re-arms the socket's registration, and one that still includes
      // writability makes the reactor wake at once for it, for nothing: register the socket anew.
      it->second->descriptor.release();
      self->sockets_.erase(it);
      it = self->sockets_.end();
    }
    if (it == self->sockets_.end()) {
      const bool connection = self->connections_.contains(fd);
      it = self->sockets_.emplace(fd, std::make_unique<Watch>(self->executor_, fd, ++self->next_watch_, connection))
               .first;
    }
    it->second->wanted = what;
    self->arm(*it->second);
    return 0;
  }

  // libcurl opens every socket of its connections here, as it would itself, and closes them in
  // on_close_socket (both set on each transfer, see handle).
  static curl_socket_t on_open_socket(void* self_ptr, curlsocktype, curl_sockaddr* address) {
    auto* self = static_cast<Multi*>(self_ptr);
    const curl_socket_t fd = ::socket(address->family, address->socktype, address->protocol);
    if (fd != CURL_SOCKET_BAD) self->connections_.insert(fd);
    return fd;
  }

  static int on_close_socket(void* self_ptr, curl_socket_t fd) {
    auto* self = static_cast<Multi*>(self_ptr);
    self->connections_.erase(fd);
    auto it = self->sockets_.find(fd);
    if (it == self->sockets_.end()) return ::close(fd);
    // Closing through the descriptor ends its pending waits (their handlers find no watch) and
    // leaves the reactor before the number can be reused.
    boost::system::error_code ec;
    it->second->descriptor.close(ec);
    self->sockets_.erase(it);
    return ec ? -1 : 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* self_ptr) {
    auto* self = static_cast<Multi*>(self_ptr);
    if (self->closing_) return 0;
    self->timer_.cancel();
    if (timeout_ms < 0) return 0;
    if (timeout_ms == 0) {
      // "As soon as possible", but not from inside this callback: right after the libcurl call
      // that asked, without a round through the timer queue (a new transfer asks every time).
      self->due_now_ = true;
      return 0;
    }
    self->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    std::weak_ptr<Multi> weak = self->weak_from_this();
    self->timer_.async_wait([weak](boost::system::error_code ec) {
      if (ec) return;
      if (auto s = weak.lock(); s && !s->closing_) s->action(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
  }

  void schedule_upkeep() {
    upkeep_.expires_after(*options_.http2_keepalive_interval);
    std::weak_ptr<Multi> weak = weak_from_this();
    upkeep_.async_wait([weak](boost::system::error_code ec) {
      if (ec) return;
      auto self = weak.lock();
      if (!self || self->closing_) return;
      {
        const Busy busy(*self);
        // Pings for HTTP/2 connections, also those that sit idle in the pool between requests.
        // libcurl before 8.10 upkeeps only the pool of curl_easy_perform's own multi: there these
        // calls send nothing, and only TCP keep-alive (when set) probes idle connections.
        for (auto& t : self->running_) curl_easy_upkeep(t->easy());
        for (auto& t : self->idle_) curl_easy_upkeep(t->easy());
        self->check_done();
        self->schedule_upkeep();
      }
      self->deliver_wakes(true);
    });
  }

  using Timer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                                          ReactorExecutor>;
  ReactorExecutor executor_;
  HttpClientOptions options_;
  Timer timer_;
  Timer upkeep_;
  std::shared_ptr<DriverState> state_;
  // Held until after the multi is cleaned up: its cached connections refer to the pool's name cache.
  std::shared_ptr<EasyPool> easies_;
  CURLM* multi_;
  bool closing_ = false;
  int depth_ = 0;  // nesting of the multi's own calls (see busy())
  bool due_now_ = false;  // libcurl asked for its timeout action with a zero timeout
  std::uint64_t next_watch_ = 0;
  std::unordered_map<curl_socket_t, std::unique_ptr<Watch>> sockets_;
  std::unordered_set<curl_socket_t> connections_;  // sockets opened by on_open_socket, not yet closed
  // The transfers in the multi handle, in no order. A list rather than a map: a client runs a
  // few at once, and the list's room stays from one request to the next where a map's node would
  // be made and freed for each.
  std::vector<std::shared_ptr<Transfer>> running_;
  std::vector<std::shared_ptr<Transfer>> idle_;
  Transfer::WakeList to_wake_;  // see Transfer::wake_list
  Transfer::WakeList batch_;    // the wake-ups deliver_wakes is running here, with their room kept
  bool delivering_ = false;     // deliver_wakes is running readers here
};

bool DriverLink::submit(Command command) {
  // Commands from this thread keep their order: one queued before this goes first.
  if (state->queued.load() == 0 && state->driver_thread.load() == std::this_thread::get_id()) {
    if (auto multi = state->multi.lock(); multi && !multi->busy()) {
      multi->handle(command);
      return true;
    }
  }
  state->queued.fetch_add(1);
  if (commands.try_send(std::move(command))) return true;
  state->queued.fetch_sub(1);
  return false;
}

asio::awaitable<void> run_driver(vesk::Receiver<Command> commands, HttpClientOptions options,
                                 std::shared_ptr<DriverState> state, std::shared_ptr<EasyPool> easies) {
  auto executor = co_await asio::this_coro::executor;
  auto multi = std::make_shared<Multi>(std::move(executor), std::move(options), state, std::move(easies));
  multi->start();
  state->multi = multi;
  state->driver_thread.store(std::this_thread::get_id());
  // However the driver ends (also aborted, or its frame destroyed with the runtime), no later
  // thread that happens to get the same id may take the direct way.
  struct ForgetThread {
    DriverState& state;
    ~ForgetThread() { state.driver_thread.store(std::thread::id{}); }
  } forget{*state};
  for (;;) {
    auto command = co_await vesk_runtime::recv(commands);
    if (!command) break;
    multi->handle(*command);
    state->queued.fetch_sub(1);
  }
}

}  // namespace vesk_net::detail
