#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/host_services/completion.h"
#include "framework/host_services/fallbacks.h"
#include "framework/host_services/job_list.h"
#include "framework/testing/stub_opener.h"

namespace vesk_host_services {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(PortFallbacks, RefusedReceiptsAreReportedOnOneLine) {
  CaptureStderr();
  report_port_error(std::nullopt);
  report_port_error(vesk_platform::port_error_unknown_status(vesk_platform::Capability::share, "maybe"));
  EXPECT_EQ(GetCapturedStderr(), "vesk: service receipt refused: share: host sent unknown status `maybe`\n");
}

TEST(PortFallbacks, ClipboardAndShareAnswerAtOnceAndReleaseTheirShare) {
  auto inbox = std::make_shared<CompletionInbox>();
  answer_no_text_clipboard(ClipboardReadJob{}, inbox);
  answer_no_text_clipboard(ClipboardWriteJob{"secret text"}, inbox);
  ShareJob job;
  job.text = "hello";
  answer_no_share_sheet(job, inbox);
  EXPECT_EQ(inbox.use_count(), 1);

  const std::vector<HostCompletion> expected = {
      completion::ClipboardRead{std::unexpected(std::string("this host has no text clipboard"))},
      completion::ClipboardWrite{std::string("this host has no text clipboard")},
      completion::Share{ShareStatus::unavailable, std::string("this host has no share sheet")},
  };
  EXPECT_EQ(inbox->take_all(), expected);
  EXPECT_EQ(inbox->size(), 0u);
}

TEST(PortFallbacks, OpenLinkRefusesBlankAndUnsafeTargetsBeforeTheOpener) {
  vesk_testing::StubOpener opener;
  EXPECT_EQ(open_link("   \t").error(), "the link has no url");
  EXPECT_EQ(open_link("").error(), "the link has no url");
  EXPECT_EQ(open_link("/home/user/run.sh").error(),
            "links: invalid request: only http, https and mailto links are opened");

  std::mutex mutex;
  std::condition_variable reaped;
  bool done = false;
  ASSERT_TRUE(open_link("https://example.org/page", [&](pid_t) {
    const std::lock_guard lock(mutex);
    done = true;
    reaped.notify_all();
  }));
  std::unique_lock lock(mutex);
  reaped.wait(lock, [&] { return done; });
  EXPECT_EQ(opener.calls(), "1\thttps://example.org/page\n");
}

TEST(PortFallbacks, OpenLinkReportsAMissingOpener) {
  vesk_testing::StubOpener no_opener(false);
  EXPECT_EQ(open_link("https://example.org").error(), "links: OS call failed: open: No such file or directory");
}

TEST(JobLists, ReadWholeOrNotAtAll) {
  CaptureStderr();
  EXPECT_TRUE(read_share_jobs("[]").empty());
  const auto shares = read_share_jobs(R"([{}, {"text":"t","zzz":1}])");
  EXPECT_EQ(GetCapturedStderr(), "");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0], ShareJob{});
  EXPECT_EQ(shares[1].text, "t");

  CaptureStderr();
  EXPECT_TRUE(read_share_jobs(R"([{"text":"a"},{"text":null,"text":"b"},{"text":"c"}])").empty());
  EXPECT_TRUE(read_fetch_jobs("[{\"id\":1}").empty());
  EXPECT_EQ(GetCapturedStderr(),
            "vesk: unreadable service ops (52 bytes): data error at line 1 column 33\n"
            "vesk: unreadable service ops (9 bytes): syntax error at line 1 column 10\n");
}

TEST(JobLists, AnUnreadableFetchListNeverShowsItsHeadersOrBody) {
  FetchJob job;
  job.id = 7;
  job.method = "POST";
  job.url = "https://api.example.org/v1";
  job.headers = {{"Authorization", "Bearer sk-live-SECRET"}};
  job.body = {'p', 'w', '=', 'h', 'u', 'n', 't', 'e', 'r', '2'};
  std::string text = write_fetch_jobs({job});
  EXPECT_EQ(text,
            R"([{"id":7,"method":"POST","url":"https://api.example.org/v1","headers":[["Authorization","Bearer sk-live-SECRET"]],)"
            R"("body":[112,119,61,104,117,110,116,101,114,50]}])");
  EXPECT_EQ(read_fetch_jobs(text), std::vector<FetchJob>{job});

  // The same list with a body byte out of range: the reader's own message would quote the value,
  // and the list's text holds the bearer token.
  const std::string broken = R"([{"id":7,"method":"POST","url":"https://api.example.org/v1","headers":[["Authorization","Bearer sk-live-SECRET"]],"body":"pw=hunter2"}])";
  CaptureStderr();
  EXPECT_TRUE(read_fetch_jobs(broken).empty());
  const std::string line = GetCapturedStderr();
  EXPECT_EQ(line, fmt::format("vesk: unreadable service ops ({} bytes): data error at line 1 column {}\n",
                              broken.size(), broken.size() - 2));
  for (const char* secret : {"SECRET", "Bearer", "hunter2", "Authorization", "api.example.org"}) {
    EXPECT_EQ(line.find(secret), std::string::npos) << secret;
  }
}

TEST(JobLists, TheHostWritesSharesFieldByField) {
  ShareJob job;
  job.url = "https://a";
  job.mime = "text/plain";
  const std::string text = write_share_jobs({job, ShareJob{}});
  EXPECT_EQ(text,
            R"([{"text":null,"url":"https://a","title":null,"blob_handle":null,"filename":null,"mime":"text/plain"},)"
            R"({"text":null,"url":null,"title":null,"blob_handle":null,"filename":null,"mime":null}])");
  EXPECT_EQ(read_share_jobs(text), (std::vector<ShareJob>{job, ShareJob{}}));
}

TEST(CompletionInbox, KeepsEveryAppendOfConcurrentWorkersInLockOrder) {
  auto inbox = std::make_shared<CompletionInbox>();
  constexpr int kWorkers = 4;
  constexpr std::uint64_t kEach = 200;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([inbox, w] {
      for (std::uint64_t i = 0; i < kEach; ++i) {
        push_host_completion(*inbox, completion::Net{w * kEach + i, NetFailure{NetFailureKind::timeout, {}}});
      }
    });
  }
  for (auto& t : workers) t.join();
  const auto all = inbox->take_all();
  ASSERT_EQ(all.size(), kWorkers * kEach);
  // Each worker's own appends stay in its order.
  std::vector<std::uint64_t> next(kWorkers, 0);
  for (const HostCompletion& c : all) {
    const auto id = std::get<completion::Net>(c).id;
    const auto worker = id / kEach;
    EXPECT_EQ(id % kEach, next[worker]++);
  }
  EXPECT_TRUE(inbox->take_all().empty());
}

TEST(NetFailure, WordsAndTexts) {
  const std::vector<std::tuple<NetFailure, std::string, std::string>> cases = {
      {{NetFailureKind::unavailable, ""}, "unavailable", "net: unavailable"},
      {{NetFailureKind::timeout, ""}, "timeout", "net: timeout"},
      {{NetFailureKind::network, ""}, "network", "net: network"},
      {{NetFailureKind::offline, ""}, "offline", "net: offline"},
      {{NetFailureKind::tls, ""}, "tls", "net: tls"},
      {{NetFailureKind::aborted, ""}, "aborted", "net: aborted"},
      {{NetFailureKind::pending, ""}, "pending", "net: pending"},
      {NetFailure::protocol("unknown HTTP method PATCH"), "protocol", "net: protocol: unknown HTTP method PATCH"},
      {NetFailure::protocol(""), "protocol", "net: protocol: "},
      {{NetFailureKind::closed, ""}, "closed", "net: closed"},
  };
  for (const auto& [failure, word, text] : cases) {
    EXPECT_EQ(net_failure_word(failure.kind), word);
    EXPECT_EQ(net_failure_kind(word), failure.kind);
    EXPECT_EQ(fmt::format("{}", failure), text);
  }
  EXPECT_EQ(net_failure_kind("teapot"), std::nullopt);
}

}  // namespace
}  // namespace vesk_host_services
