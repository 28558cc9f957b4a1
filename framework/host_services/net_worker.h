#pragma once
// The worker behind one fetch of the http port: a detached thread named "vesk-fetch" that does
// one blocking request and hands the outcome back only through the window's inbox. The thread
// holds a share of the inbox from start to end, which is how the services tick knows a fetch of
// its window is still running.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/host_services/completion.h"
#include "framework/host_services/jobs.h"
#include "framework/net/blocking_fetch.h"

namespace vesk_host_services {

inline constexpr std::string_view kFetchThreadName = "vesk-fetch";

struct NetRequest {
  std::string url;
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
  vesk_net::FetchMethod method = vesk_net::FetchMethod::get;
  SharedInbox inbox;
  std::uint64_t id = 0;  // the fetch job's id, carried back with the result
  std::chrono::milliseconds time_limit = vesk_net::kFetchTimeLimit;
};

// The method a fetch job names, exactly one of "GET", "POST", "PUT", "DELETE".
std::optional<vesk_net::FetchMethod> fetch_method(std::string_view word);

// The outcome of one fetch, as the Net completion carries it.
std::variant<NetResponse, NetFailure> perform_net_request(const NetRequest& request);

// Performs the request, releases its texts, appends exactly one Net completion and drops the share
// of the inbox.
void run_net_request(NetRequest request);

// The thread's body: run_net_request, then the thread ends (it is never joined).
void net_worker_main(NetRequest request);

// Starts net_worker_main on a detached "vesk-fetch" thread; the system's text when it cannot.
std::expected<void, std::string> start_net_worker(NetRequest request);

}  // namespace vesk_host_services
