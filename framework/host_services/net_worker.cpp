#include "framework/host_services/net_worker.h"

#include <utility>

#include "framework/base/thread.h"
#include "framework/net/tls.h"

namespace vesk_host_services {

std::optional<vesk_net::FetchMethod> fetch_method(std::string_view word) {
  for (const auto method : {vesk_net::FetchMethod::get, vesk_net::FetchMethod::post, vesk_net::FetchMethod::put,
                            vesk_net::FetchMethod::del}) {
    if (vesk_net::method_name(method) == word) return method;
  }
  return std::nullopt;
}

std::variant<NetResponse, NetFailure> perform_net_request(const NetRequest& request) {
  vesk_net::install_tls_provider();
  vesk_net::FetchRequest fetch{request.method, request.url, {}, std::string(request.body.begin(), request.body.end())};
  fetch.headers.reserve(request.headers.size());
  for (const auto& header : request.headers) fetch.headers.push_back({header.name, header.value});

  auto outcome = vesk_net::fetch_blocking(fetch, {.time_limit = request.time_limit});
  if (!outcome) {
    switch (outcome.error().kind) {
      case vesk_net::FetchErrorKind::timeout: return NetFailure{NetFailureKind::timeout, {}};
      case vesk_net::FetchErrorKind::network: return NetFailure{NetFailureKind::network, {}};
      case vesk_net::FetchErrorKind::protocol: return NetFailure::protocol(std::move(outcome.error().message));
    }
  }
  NetResponse response;
  response.status = static_cast<std::uint16_t>(outcome->status);
  response.headers.reserve(outcome->headers.size());
  for (auto& header : outcome->headers) response.headers.push_back({std::move(header.name), std::move(header.value)});
  response.body.assign(outcome->body.begin(), outcome->body.end());
  return response;
}

void run_net_request(NetRequest request) {
  auto outcome = perform_net_request(request);
  SharedInbox inbox = std::move(request.inbox);
  const std::uint64_t id = request.id;
  request = {};  // the url, headers and body may hold credentials: gone before the result is handed over
  push_host_completion(*inbox, completion::Net{id, std::move(outcome)});
  inbox.reset();
}

void net_worker_main(NetRequest request) { run_net_request(std::move(request)); }

std::expected<void, std::string> start_net_worker(NetRequest request) {
  auto thread = vesk::spawn_named(std::string(kFetchThreadName),
                                  [request = std::move(request)]() mutable { net_worker_main(std::move(request)); });
  if (!thread) return std::unexpected(std::move(thread.error()));
  thread->detach();
  return {};
}

}  // namespace vesk_host_services
