#include "framework/net/http_client.h"

#include <limits>

#include "framework/net/curl_driver.h"

namespace vesk_net {

namespace asio = boost::asio;
using detail::Command;

std::string to_string(const HttpError& error) { return error.message; }

HttpRequest HttpRequest::get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

HttpRequest HttpRequest::post_json(std::string url, std::string json) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.headers.push_back({"content-type", "application/json"});
  r.body = std::move(json);
  return r;
}

HttpRequest HttpRequest::post_multipart(std::string url, Multipart form) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(form);
  return r;
}

// ---- HttpResponse ----

namespace {
// Asks the driver to take a transfer out of its multi handle. One that has finished is out
// already (the driver removes a transfer before it reports it finished), and a command for it
// would only wake the driver for nothing.
void remove_unless_finished(const std::shared_ptr<detail::DriverLink>& link,
                            const std::shared_ptr<detail::Transfer>& transfer) {
  if (!transfer->progress().done) link->submit(Command{Command::Op::Remove, transfer});
}
}  // namespace

HttpResponse::HttpResponse(std::shared_ptr<detail::Transfer> transfer, std::shared_ptr<detail::DriverLink> link,
                           unsigned status, std::vector<Header> headers, std::string version)
    : transfer_(std::move(transfer)), link_(std::move(link)), status_(status), headers_(std::move(headers)),
      version_(std::move(version)) {}

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&& other) noexcept {
  if (this != &other) {
    if (transfer_ && link_ && !ended_) remove_unless_finished(link_, transfer_);
    transfer_ = std::move(other.transfer_);
    link_ = std::move(other.link_);
    ended_ = other.ended_;
    status_ = other.status_;
    headers_ = std::move(other.headers_);
    version_ = std::move(other.version_);
  }
  return *this;
}

HttpResponse::~HttpResponse() {
  if (transfer_ && link_ && !ended_) remove_unless_finished(link_, transfer_);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  if (const auto* h = detail::find_header(headers_, name)) return h->value;
  return std::nullopt;
}

std::optional<std::expected<std::optional<std::string>, HttpError>> HttpResponse::chunk_now(
    const std::shared_ptr<detail::Transfer>& transfer) {
  if (ended_) return std::optional<std::string>();
  bool want_unpause = false;
  detail::Transfer::Progress progress;
  auto chunk = transfer->pop_chunk(&want_unpause, &progress, &ended_);
  if (chunk) {
    if (want_unpause) link_->submit(Command{Command::Op::Unpause, transfer});
    return std::optional<std::string>(std::move(*chunk));
  }
  if (!progress.done) return std::nullopt;
  if (progress.result == CURLE_OK) return std::optional<std::string>();
  return std::unexpected(transfer->error_now());
}

asio::awaitable<std::expected<std::optional<std::string>, HttpError>> HttpResponse::next_chunk() {
  auto transfer = transfer_;
  for (;;) {
    if (auto chunk = chunk_now(transfer)) co_return std::move(*chunk);
    co_await transfer->notify().wait();
  }
}

// Not a coroutine of its own: one frame less for each body read whole.
asio::awaitable<std::expected<std::string, HttpError>> HttpResponse::read_all() {
  return read_up_to(std::numeric_limits<std::size_t>::max());
}

asio::awaitable<std::expected<std::string, HttpError>> HttpResponse::read_up_to(std::size_t limit) {
  auto transfer = transfer_;
  std::string read;
  // Stops at the last piece when the transfer has already ended: no second look for the end.
  while (read.size() < limit && !ended_) {
    // Pieces that are there already are taken without a coroutine of next_chunk's for each.
    auto chunk = chunk_now(transfer);
    if (!chunk) {
      co_await transfer->notify().wait();
      continue;
    }
    if (!*chunk) co_return std::unexpected(chunk->error());
    if (!**chunk) break;
    auto& piece = ***chunk;
    if (read.empty() && piece.size() <= limit) {
      // A body that comes in one piece is handed on as it is, without a copy.
      read = std::move(piece);
    } else {
      read.append(piece, 0, limit - read.size());
    }
  }
  co_return read;
}

asio::awaitable<std::expected<std::optional<std::string>, HttpError>> HttpResponse::read_within(std::size_t limit) {
  // One byte past the limit tells a body of exactly the limit from a longer one.
  const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  auto body = co_await read_up_to(wanted);
  if (!body) co_return std::unexpected(std::move(body.error()));
  if (body->size() > limit) co_return std::optional<std::string>();
  co_return std::optional<std::string>(std::move(*body));
}

// ---- HttpClient ----

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<detail::DriverLink> link)
    : options_(std::move(options)), link_(std::move(link)) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(vesk_runtime::Handle runtime,
                                                                           HttpClientOptions options) {
  auto [tx, rx] = vesk::unbounded_channel<Command>();
  auto link = std::make_shared<detail::DriverLink>();
  link->commands = std::move(tx);
  auto task = runtime.spawn(detail::run_driver(std::move(rx), options, link->state, link->easies));
  if (task.is_finished()) return std::unexpected(std::string("the engine runtime has shut down"));
  link->task = std::move(task).abort_on_drop();
  return std::make_shared<HttpClient>(std::move(options), std::move(link));
}

std::size_t HttpClient::active_transfers() const { return link_->state->active.load(); }

namespace {
// Removes a transfer whose sender stopped waiting (aborted) before the response head arrived.
// It refers to the sender's own transfer and link, declared before it in the same frame, so they
// outlive it.
struct RemoveUnlessKept {
  const std::shared_ptr<detail::Transfer>& transfer;
  const std::shared_ptr<detail::DriverLink>& link;
  bool kept = false;
  ~RemoveUnlessKept() {
    if (!kept) remove_unless_finished(link, transfer);
  }
};
}  // namespace

asio::awaitable<std::expected<HttpResponse, HttpError>> HttpClient::send(HttpRequest request) const {
  auto transfer = std::make_shared<detail::Transfer>(link_->easies);
  if (auto invalid = transfer->prepare(options_, std::move(request))) co_return std::unexpected(*invalid);
  auto link = link_;
  if (!link->submit(Command{Command::Op::Add, transfer})) {
    co_return std::unexpected(HttpError{HttpErrorKind::NoResponse, "the engine runtime has shut down", false});
  }
  RemoveUnlessKept guard{transfer, link};
  detail::Transfer::Head head;
  for (;;) {
    // Waits before it looks: the head is hardly ever in before the driver has read the socket,
    // which it does once this coroutine lets go of the thread, and one that came at once (or a
    // failure) has left its permit, so the wait ends at once then.
    co_await transfer->notify().wait();
    const auto progress = transfer->progress_taking_head(&head);
    if (progress.head_done) break;
    if (progress.done) co_return std::unexpected(transfer->error_now());
  }
  guard.kept = true;  // from here on the guard leaves both alone, so they may be moved on
  co_return HttpResponse(std::move(transfer), std::move(link), head.status, std::move(head.headers),
                         std::move(head.version));
}

}  // namespace vesk_net
