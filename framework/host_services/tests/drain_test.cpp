#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/base/white_space.h"
#include "framework/host_services/drain.h"
#include "framework/host_services/uuid_v7.h"

namespace vesk_host_services {
namespace {

using vesk_platform::LinkEvent;
namespace le = vesk_platform::link_event;

// A drain whose outside world is recorded: links opened, warnings written, identity attempts.
struct DrainRig {
  HostServicesDriver driver;
  HostFedServices services;
  std::vector<std::string> opened;
  std::vector<std::string> warnings;
  int identity_attempts = 0;
  bool identity_fails = true;
  DrainHooks hooks;

  DrainRig() {
    driver.identity.done = true;  // most cases are not about the identity
    hooks.open_link = [this](std::string_view url) -> std::expected<void, std::string> {
      if (vesk::trim_white_space(url).empty()) return std::unexpected(std::string(kLinkWithoutUrl));
      opened.emplace_back(url);
      return {};
    };
    hooks.warn = [this](std::string_view line) { warnings.emplace_back(line); };
    hooks.establish_identity = [this](std::string_view) -> std::expected<DeviceIdentity, std::string> {
      ++identity_attempts;
      if (identity_fails) return std::unexpected(std::string("disk full"));
      return DeviceIdentity{new_uuid_v7(), std::nullopt};
    };
  }
  void drain(double frame_seconds = 1.0 / 60) {
    drain_host_services(driver, services, "org.example.app", frame_seconds, hooks);
  }
};

TEST(ServicesDrain, AnswersFrameByFrame) {
  struct Case {
    std::string name;
    std::function<void(HostFedServices&)> post;
    std::function<void(const DrainRig&)> after_first;
    std::function<void(const DrainRig&)> after_second;
  };
  const std::vector<Case> cases = {
      {"blank link to the current context",
       [](HostFedServices& s) { s.link_ops.push_back(link_op::OpenUrl{"  ", LinkTarget::current}); },
       [](const DrainRig& r) { EXPECT_TRUE(r.services.link_events.empty()); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.link_events, (std::deque<LinkEvent>{le::Failed{"  ", "the link has no url"}}));
         EXPECT_TRUE(r.opened.empty());
       }},
      {"link to the current context",
       [](HostFedServices& s) { s.link_ops.push_back(link_op::OpenUrl{"https://a.example", LinkTarget::current}); },
       [](const DrainRig&) {},
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.link_events,
                   (std::deque<LinkEvent>{le::Failed{"https://a.example", std::string(kCannotNavigate)}}));
       }},
      {"link opened",
       [](HostFedServices& s) { s.link_ops.push_back(link_op::OpenUrl{"https://b.example", std::nullopt}); },
       [](const DrainRig& r) { EXPECT_EQ(r.opened, std::vector<std::string>{"https://b.example"}); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.link_events, (std::deque<LinkEvent>{le::Opened{"https://b.example"}}));
       }},
      {"review prompt and store listing without a url",
       [](HostFedServices& s) {
         s.review_ops = {review_op::RequestReview{}, review_op::OpenStoreListing{std::nullopt},
                         review_op::OpenStoreListing{"https://store.example/app"}};
       },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.review_statuses,
                   (std::deque<ReviewStatus>{ReviewStatus::unavailable, ReviewStatus::unavailable}));
         EXPECT_EQ(r.opened, std::vector<std::string>{"https://store.example/app"});
       },
       [](const DrainRig&) {}},
      {"share",
       [](HostFedServices& s) {
         ShareJob job;
         job.url = "https://c.example";
         s.share_jobs.push_back(job);
         s.share_jobs_other.push_back(ShareJob{});
       },
       [](const DrainRig& r) { EXPECT_TRUE(r.services.share_outcomes.empty()); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.share_outcomes,
                   (std::deque<ShareOutcome>{share_outcome::Unavailable{}, share_outcome::Unavailable{}}));
       }},
      {"download",
       [](HostFedServices& s) { s.downloads.push_back({"https://d.example/f.zip", "f.zip", std::nullopt, std::nullopt}); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.download_events,
                   (std::deque<LinkEvent>{le::Failed{"https://d.example/f.zip", std::string(kNoDownloadSurface)}}));
       },
       [](const DrainRig&) {}},
      {"notification permission",
       [](HostFedServices& s) {
         s.notify_jobs = {notify_job::Post{"t", "b"}, notify_job::RequestPermission{}, notify_job::Cancel{4},
                          notify_job::Arm{1, "t", "b", 30}};
       },
       [](const DrainRig& r) { EXPECT_EQ(r.services.notification_permission, PermissionStatus::unknown); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.notification_permission, PermissionStatus::restricted);
         EXPECT_EQ(r.services.permission_results, std::vector<PermissionStatus>{PermissionStatus::restricted});
       }},
      {"consent request and record",
       [](HostFedServices& s) {
         s.consent_ops = {consent_op::ConsentRecord{}, consent_op::ConsentRequest{"Tracking", "p1"}};
       },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.consent_events, (std::deque<ConsentEvent>{ConsentFailure{std::string(kNoConsentForm)}}));
         EXPECT_TRUE(r.services.consent_answers.empty());
       },
       [](const DrainRig&) {}},
      {"clipboard read",
       [](HostFedServices& s) { s.clipboard.read_requested = true; },
       [](const DrainRig& r) { EXPECT_FALSE(r.services.clipboard.read_failure); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.clipboard.read_failure,
                   (ClipboardFailure{kReadTextOperation, std::string(kNoTextClipboard)}));
         EXPECT_FALSE(r.services.clipboard.read_requested);
       }},
      {"clipboard write without a waiting writer",
       [](HostFedServices& s) { s.clipboard.write_requests = {"one"}; },
       [](const DrainRig& r) { EXPECT_TRUE(r.services.clipboard.write_results.empty()); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.clipboard.write_results,
                   (std::deque<ClipboardWriteResult>{ClipboardFailure{kWriteTextOperation, std::string(kNoTextClipboard)}}));
       }},
      {"embed message",
       [](HostFedServices& s) { s.embed_messages.push_back(vesk_json::JsonValue("hi")); },
       [](const DrainRig& r) { EXPECT_EQ(r.warnings, std::vector<std::string>{std::string(kEmbedNotDelivered)}); },
       [](const DrainRig& r) { EXPECT_EQ(r.warnings.size(), 1u); }},
      {"fetch with an unknown method",
       [](HostFedServices& s) { s.http_requests.push_back(FetchJob{5, "get", "http://127.0.0.1:1/", {}, {}}); },
       [](const DrainRig& r) { EXPECT_TRUE(r.services.http_results.empty()); },
       [](const DrainRig& r) {
         EXPECT_EQ(r.services.http_results,
                   (std::deque<HttpResult>{WireFailure{5, NetFailure::protocol("unknown HTTP method get")}}));
         EXPECT_EQ(r.warnings, std::vector<std::string>{"request 5 failed: net: protocol: unknown HTTP method get"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrainRig rig;
    c.post(rig.services);
    rig.drain();
    c.after_first(rig);
    rig.drain();
    c.after_second(rig);
  }
}

TEST(ServicesDrain, EmptyListsDoNothing) {
  DrainRig rig;
  rig.drain();
  rig.drain();
  EXPECT_TRUE(rig.warnings.empty());
  EXPECT_EQ(rig.driver.inbox->size(), 0u);
  EXPECT_TRUE(rig.services.link_events.empty());
  EXPECT_TRUE(rig.services.http_results.empty());
}

TEST(ServicesDrain, CompletionsBecomeTypedResults) {
  DrainRig rig;
  auto& inbox = *rig.driver.inbox;
  inbox.push(completion::Share{ShareStatus::completed, std::nullopt});
  inbox.push(completion::Share{ShareStatus::copied, std::nullopt});
  inbox.push(completion::Share{ShareStatus::cancelled, "closed"});
  inbox.push(completion::Share{ShareStatus::input_cancelled, std::nullopt});
  inbox.push(completion::Share{ShareStatus::failed, std::nullopt});
  inbox.push(completion::Share{ShareStatus::failed, "no target"});
  inbox.push(completion::IncomingLink{"murmel://open"});
  inbox.push(completion::HostMessage{vesk_json::JsonValue(3)});
  inbox.push(completion::NotificationPermission{"granted"});
  inbox.push(completion::NotificationPermission{"maybe"});
  inbox.push(completion::ClipboardRead{std::string("copied text")});
  inbox.push(completion::Net{8, NetResponse{200, {{"a", "b"}}, {1, 2}}});
  inbox.push(completion::Net{9, NetFailure{NetFailureKind::network, {}}});
  rig.drain();

  const auto& s = rig.services;
  EXPECT_EQ(s.share_outcomes, (std::deque<ShareOutcome>{share_outcome::Completed{true}, share_outcome::Copied{},
                                                        share_outcome::Cancelled{}, share_outcome::InputCancelled{},
                                                        share_outcome::Failed{"failed"}, share_outcome::Failed{"no target"}}));
  EXPECT_EQ(s.link_events, (std::deque<LinkEvent>{le::Incoming{"murmel://open"}}));
  EXPECT_EQ(s.host_messages, (std::deque<vesk_json::JsonValue>{vesk_json::JsonValue(3)}));
  EXPECT_EQ(s.notification_permission, PermissionStatus::granted);
  EXPECT_EQ(s.permission_results, std::vector<PermissionStatus>{PermissionStatus::granted});
  EXPECT_EQ(s.clipboard.text, "copied text");
  EXPECT_EQ(s.clipboard.text_copy, "copied text");
  EXPECT_EQ(s.http_results, (std::deque<HttpResult>{WireResponse{8, 200, {{"a", "b"}}, {1, 2}},
                                                    WireFailure{9, NetFailure{NetFailureKind::network, {}}}}));
  EXPECT_EQ(rig.warnings, (std::vector<std::string>{
                              "service receipt refused: notifications: host sent unknown status `maybe`",
                              "request 9 failed: net: network"}));
}

TEST(ServicesDrain, ClipboardWritesGoToWaitingWritersOldestFirst) {
  std::vector<int> woken;  // outlives the rig, whose resource wakes the last writer when it goes
  DrainRig rig;
  std::vector<SharedWriteSlot> slots;
  for (int i = 0; i < 3; ++i) {
    slots.push_back(std::make_shared<ClipboardWriteSlot>(vesk::Waker([&woken, i] { woken.push_back(i); })));
    rig.services.clipboard.waiting_writers.push(slots.back());
  }
  rig.services.clipboard.write_requests = {"first", "second"};
  rig.drain();
  EXPECT_TRUE(woken.empty());
  rig.drain();

  const ClipboardWriteResult refused = ClipboardFailure{kWriteTextOperation, std::string(kNoTextClipboard)};
  EXPECT_EQ(woken, (std::vector<int>{0, 1}));
  EXPECT_EQ(slots[0]->result(), refused);
  EXPECT_EQ(slots[1]->result(), refused);
  EXPECT_FALSE(slots[2]->settled());
  EXPECT_TRUE(rig.services.clipboard.write_results.empty());
  EXPECT_EQ(slots[0].use_count(), 1) << "the drain lets go of a slot it filled";
  EXPECT_EQ(rig.services.clipboard.waiting_writers.size(), 1u);
}

TEST(ServicesDrain, DroppingTheResourceSettlesAndWakesEveryWaitingWriter) {
  int woken = 0;
  auto answered = std::make_shared<ClipboardWriteSlot>(vesk::Waker([&] { ++woken; }));
  auto waiting = std::make_shared<ClipboardWriteSlot>(vesk::Waker([&] { ++woken; }));
  const ClipboardWriteResult earlier = ClipboardFailure{kWriteTextOperation, "busy"};
  ASSERT_TRUE(answered->settle(earlier));
  {
    auto services = std::make_unique<HostFedServices>();
    services->clipboard.waiting_writers.push(answered);
    services->clipboard.waiting_writers.push(waiting);
    HostFedServices moved = std::move(*services);
    services.reset();  // the moved-from value settles nobody
    EXPECT_EQ(woken, 1);
  }
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(answered->result(), earlier);
  EXPECT_EQ(waiting->result(), std::optional<ClipboardWriteResult>(ClipboardWriteResult{}));
  EXPECT_EQ(waiting.use_count(), 1);
}

TEST(ServicesDrain, IdentityBacksOffUntilEstablished) {
  DrainRig rig;
  rig.driver.identity = {};
  rig.drain(0);
  EXPECT_EQ(rig.identity_attempts, 1);
  EXPECT_EQ(rig.warnings, std::vector<std::string>{"no device identity: disk full"});

  // Attempts are spaced 1/60 s, 2/60 s, 4/60 s, ... up to 256/60 s.
  std::vector<double> spacing;
  for (int i = 0; i < 10; ++i) {
    spacing.push_back(rig.driver.identity.wait);
    const int before = rig.identity_attempts;
    rig.drain(rig.driver.identity.wait);
    ASSERT_EQ(rig.identity_attempts, before + 1);
  }
  const std::vector<double> expected = {1.0 / 60, 2.0 / 60, 4.0 / 60, 8.0 / 60, 16.0 / 60, 32.0 / 60,
                                        64.0 / 60, 128.0 / 60, 256.0 / 60, 256.0 / 60};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(spacing[i], expected[i], 1e-12) << i;

  struct Case {
    double wait;
    double frame;
    bool runs;
    double wait_after;  // when it does not run
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {0x1p-52, 0, true, 0},       {0x1p-51, 0, false, 0x1p-51}, {0.5, nan, false, 0.5},
      {0.5, inf, false, 0.5},      {0.5, -inf, false, 0.5},      {0.5, -1, false, 0.5},
      {0.5, 0.25, false, 0.25},    {0.5, 0.5, true, 0},
  };
  for (const auto& c : cases) {
    rig.driver.identity.wait = c.wait;
    const int before = rig.identity_attempts;
    rig.drain(c.frame);
    EXPECT_EQ(rig.identity_attempts, before + (c.runs ? 1 : 0)) << c.wait << " " << c.frame;
    if (!c.runs) {
      EXPECT_EQ(rig.driver.identity.wait, c.wait_after) << c.wait << " " << c.frame;
    }
  }

  rig.identity_fails = false;
  rig.driver.identity.wait = 0;
  rig.drain(0);
  EXPECT_TRUE(rig.driver.identity.done);
  ASSERT_TRUE(rig.services.device_identity);
  EXPECT_TRUE(rig.services.device_identity->device_id.starts_with("dev_"));
  const int established_after = rig.identity_attempts;
  rig.drain(10);
  EXPECT_EQ(rig.identity_attempts, established_after);
}

TEST(ServicesDrain, SettleEventsSettleTheItemTheirRequestNames) {
  DrainRig rig;
  rig.services.pending->add_item(11, "payload");
  const auto item = rig.services.pending->add_item(12, "kept");
  rig.services.pending->push_event({kSettleEvent, "done", 11});
  rig.services.pending->push_event({1, "other", 12});
  rig.services.pending->push_event({kSettleEvent, "unknown", 99});
  rig.drain();
  EXPECT_FALSE(rig.services.pending->awaits(11));
  EXPECT_EQ(rig.services.pending->item(1).value().settled, true);
  EXPECT_FALSE(rig.services.pending->item(1).value().payload);
  EXPECT_EQ(rig.services.pending->item(item).value().payload, "kept");
  EXPECT_TRUE(rig.services.pending->awaits(12));
}

}  // namespace
}  // namespace vesk_host_services
