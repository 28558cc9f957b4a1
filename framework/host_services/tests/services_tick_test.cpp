/*
 * Runs the services tick against an in-process window, and the network worker against loopback
 * HTTP servers. A tick takes the services resource out of the window's world, performs what is
 * queued on it and puts it back, so the tests queue work through ensure_host_fed_services, tick,
 * and look the resource up again to read the results. A fetch finishes on a worker and comes back
 * through a shared inbox, whose use count tells whether a worker still holds a share. The tests
 * wait on that count, or on a held server reply, rather than sleeping for a fixed time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "framework/host_services/net_worker.h"
#include "framework/host_services/services_tick.h"
#include "framework/host_services/uuid_v7.h"
#include "framework/loopback/http_server.h"

namespace vesk_host_services {
namespace {

using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;
using vesk_loopback::HttpServerOptions;

// Identity succeeds at once with a fresh id, and opening a link reports success without opening
// anything. The warn hook keeps a reference to `warnings`, so the vector has to outlive the hooks.
DrainHooks quiet_hooks(std::vector<std::string>& warnings) {
  DrainHooks hooks;
  hooks.establish_identity = [](std::string_view) -> std::expected<DeviceIdentity, std::string> {
    return DeviceIdentity{new_uuid_v7(), std::nullopt};
  };
  hooks.open_link = [](std::string_view) -> std::expected<void, std::string> { return {}; };
  hooks.warn = [&warnings](std::string_view line) { warnings.emplace_back(line); };
  return hooks;
}

// Waits for a worker to let go of its share of the inbox; bounded so a lost worker fails the test.
bool wait_for_sole_share(const SharedInbox& inbox) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The inbox is passed by reference and adds no share of its own, so a count of 1 means only the
  // caller's is left. Taken by value it would stay at 2 or more and the wait would run out.
  while (inbox.use_count() > 1) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ServicesTick, AWindowWithoutAWorldDrainsNothing) {
  std::vector<std::string> warnings;
  InProcessWindow window("org.example.app", false);
  EXPECT_FALSE(host_services_tick(window, 0.016, quiet_hooks(warnings)));
  // Identity is still not done, which shows that the tick stopped before its first piece of work
  // and not merely that nothing was pending.
  EXPECT_FALSE(window.services_driver().identity.done);
  EXPECT_EQ(take_host_fed_services(window), nullptr);
}

TEST(ServicesTick, TheResourceIsBuiltOnceAndPutBack) {
  std::vector<std::string> warnings;
  InProcessWindow window("org.example.app");
  window.world()->advance_change_tick();
  HostFedServices* built = ensure_host_fed_services(window);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(ensure_host_fed_services(window), built);
  EXPECT_EQ(window.world()->entry_info(host_fed_services_type_id()),
            (std::pair<std::string, std::uint64_t>{"vesk_platform::host_fed_services::HostFedServices", 1}));

  built->downloads.push_back({"https://d.example", "d", std::nullopt, std::nullopt});
  EXPECT_FALSE(host_services_tick(window, 0.016, quiet_hooks(warnings))) << "identity established, nothing running";
  // The resource left the world and came back during the tick, so it is looked up again instead of
  // reading through `built`.
  HostFedServices* back = ensure_host_fed_services(window);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->download_events.size(), 1u);
  ASSERT_TRUE(back->device_identity);

  // Taken out, and the world goes away meanwhile: the resource is dropped, not reinserted elsewhere.
  auto taken = take_host_fed_services(window);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(window.world()->find(host_fed_services_type_id()), nullptr);
  window.drop_world();
  return_host_fed_services(window, std::move(taken));
  // With no world to hold it, ensure gives null rather than building a new resource.
  EXPECT_EQ(ensure_host_fed_services(window), nullptr);
}

// The window's own jobs run on the resource while it is out of the world, before the drain; the
// drain leaves capture lists to the frame.
TEST(ServicesTick, TheWindowsOwnJobsSeeTheResourceOutOfTheWorld) {
  std::vector<std::string> warnings;
  InProcessWindow window("org.example.app");
  ensure_host_fed_services(window)->capture_lists.emplace_back("[]");
  EXPECT_FALSE(host_services_tick(window, 0.016, quiet_hooks(warnings)));
  EXPECT_EQ(ensure_host_fed_services(window)->capture_lists.size(), 1u);

  bool ran = false;
  const bool pending = host_services_tick(window, 0.016, quiet_hooks(warnings), [&](HostFedServices& services) {
    ran = true;
    // A lookup by id finds nothing while the job runs, so a job has to work through the reference
    // it is handed.
    EXPECT_EQ(window.world()->find(host_fed_services_type_id()), nullptr);
    services.capture_lists.clear();
    // Queued from inside the job and performed by the same tick: the single download event below
    // appears only if the drain comes after the job.
    services.downloads.push_back({"https://d.example", "d", std::nullopt, std::nullopt});
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(pending);
  const HostFedServices* back = ensure_host_fed_services(window);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->download_events.size(), 1u) << "the drain performs what the window's jobs left";
}

// A resource of another type under the services' id is never handed out as the services.
struct Impostor final : WorldResource {
  vesk_identity::Id128 resource_type_id() const override { return {}; }
};

TEST(ServicesTick, AnEntryOfAnotherTypeIsDropped) {
  InProcessWindow window("org.example.app");
  // Filed under the services' own id, so the lookup does find an entry and only a check of its
  // type can turn it away.
  window.world()->insert(host_fed_services_type_id(), "impostor", std::make_unique<Impostor>());
  EXPECT_EQ(take_host_fed_services(window), nullptr);
}

// A server whose one answer waits until the test lets it go, so a fetch stays in flight.
struct HeldReply {
  std::mutex mutex;
  std::condition_variable changed;
  // Both flags go from false to true once and are read and written under `mutex`.
  bool arrived = false;
  bool released = false;

  HttpReply answer() {
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    // The wait gives up the mutex while it sleeps, so release() can take it. The predicate also
    // lets an answer through at once when release() came first.
    changed.wait(lock, [&] { return released; });
    HttpReply reply;
    reply.status = 201;
    reply.body = "ok";
    return reply;
  }
  bool wait_arrived() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived; });
  }
  // May be called more than once: the test releases by hand and again on leaving its scope. The
  // lock ends before the notify, so a woken thread does not find the mutex still held here.
  void release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }
};

TEST(ServicesTick, PendingWhileAFetchRunsAndNotOnceItsResultIsTaken) {
  HeldReply held;
  HttpServer server(HttpServerOptions{.handler = [&](const vesk_loopback::HttpRequestRecord&) { return held.answer(); }});
  // A failed ASSERT returns from the test early. Being declared after the server, this guard is
  // destroyed before it, so the handler is no longer held when the server goes down.
  struct ReleaseAtExit {
    HeldReply& held;
    ~ReleaseAtExit() { held.release(); }
  } release_at_exit{held};
  std::vector<std::string> warnings;
  const DrainHooks hooks = quiet_hooks(warnings);
  InProcessWindow window("org.example.app");
  // This tick gets the identity out of the way, so a true result further down can only come from
  // the fetch.
  ASSERT_FALSE(host_services_tick(window, 0.016, hooks));

  ensure_host_fed_services(window)->http_requests.push_back(FetchJob{42, "POST", server.url("/upload"), {}, {'x'}});
  EXPECT_TRUE(host_services_tick(window, 0.016, hooks));
  ASSERT_TRUE(held.wait_arrived());
  EXPECT_TRUE(host_services_tick(window, 0.016, hooks)) << "the worker still holds the inbox";
  held.release();
  // The worker appends its completion before it lets go of the inbox, so once the share is gone
  // the next tick is sure to find the result.
  ASSERT_TRUE(wait_for_sole_share(window.services_driver().inbox));

  EXPECT_FALSE(host_services_tick(window, 0.016, hooks));
  const auto& results = ensure_host_fed_services(window)->http_results;
  ASSERT_EQ(results.size(), 1u);
  // std::get throws if the result is a failure, which also fails the test.
  const auto& response = std::get<WireResponse>(results.front());
  EXPECT_EQ(response.id, 42u);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, (std::vector<std::uint8_t>{'o', 'k'}));
  EXPECT_EQ(server.requests()[0].body, "x");
  EXPECT_TRUE(warnings.empty());
}

TEST(NetWorker, EachRequestAppendsOneCompletionAndLetsGoOfTheInbox) {
  HttpReply missing;
  missing.status = 404;
  missing.headers = {{"X-Why", "gone"}};
  missing.body = "nope";
  HttpServer answering(HttpServerOptions{.replies = {missing}});
  HttpReply stalled;
  stalled.stall = true;
  HttpServer stalling(HttpServerOptions{.replies = {stalled}});
  const std::string refused = "http://127.0.0.1:" + std::to_string(vesk_loopback::refused_port()) + "/";

  // Only the stalled case has a short deadline: a refused connect fails at once, and a loaded
  // machine must not turn it into a timeout.
  struct Case {
    std::string url;
    std::chrono::milliseconds timeout;
    std::variant<NetResponse, NetFailure> expected;
  };
  const std::vector<Case> cases = {
      {refused, std::chrono::seconds(30), NetFailure{NetFailureKind::network, {}}},
      {stalling.url(), std::chrono::milliseconds(300), NetFailure{NetFailureKind::timeout, {}}},
  };
  auto inbox = std::make_shared<CompletionInbox>();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Runs on the calling thread, so completions are appended in call order and `i` serves both as
    // the request's id and as its place in the inbox.
    run_net_request(NetRequest{cases[i].url, {}, {}, vesk_net::FetchMethod::get, inbox, i, cases[i].timeout});
  }
  run_net_request(NetRequest{answering.url(), {{"x-token", "t"}}, {}, vesk_net::FetchMethod::del, inbox, 9});
  // Each request was given its own share of the inbox; a count of 1 shows that all three were let
  // go, after a failure as well as after a response.
  EXPECT_EQ(inbox.use_count(), 1);

  auto completions = inbox->take_all();
  ASSERT_EQ(completions.size(), 3u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(std::get<completion::Net>(completions[i]), (completion::Net{i, cases[i].expected})) << cases[i].url;
  }
  const auto& answered = std::get<completion::Net>(completions[2]);
  EXPECT_EQ(answered.id, 9u);
  const auto& response = std::get<NetResponse>(answered.outcome);
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, (std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}));
  // The server sent "X-Why" and the response holds "x-why": header names arrive in lower case. The
  // search allows for other headers that the server adds.
  EXPECT_NE(std::find(response.headers.begin(), response.headers.end(), HttpHeader{"x-why", "gone"}),
            response.headers.end());
  EXPECT_EQ(answering.requests()[0].method, "DELETE");
  EXPECT_EQ(answering.requests()[0].header("x-token"), "t");
}

TEST(NetWorker, StartsADetachedWorkerAndReadsOnlyTheFourMethods) {
  HttpServer server;
  auto inbox = std::make_shared<CompletionInbox>();
  ASSERT_TRUE(start_net_worker(NetRequest{server.url(), {}, {}, vesk_net::FetchMethod::get, inbox, 1}).has_value());
  // A detached thread cannot be joined, so its letting go of the inbox is the sign that it has
  // finished.
  ASSERT_TRUE(wait_for_sole_share(inbox));
  ASSERT_EQ(inbox->size(), 1u);
  EXPECT_EQ(fetch_method("GET"), vesk_net::FetchMethod::get);
  EXPECT_EQ(fetch_method("DELETE"), vesk_net::FetchMethod::del);
  // Method names match by exact case, so "Get" is refused just like a method that is not
  // supported.
  EXPECT_EQ(fetch_method("Get"), std::nullopt);
  EXPECT_EQ(fetch_method("PATCH"), std::nullopt);
}

}  // namespace
}  // namespace vesk_host_services
