#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/host_services/jobs.h"
#include "framework/host_services/receipts.h"

namespace vesk_host_services {
namespace {

// "ok <the record written back compactly>" or "error <the reader's message, no position>".
template <class T>
std::string outcome(const std::expected<T, JsonError>& read) {
  if (read) return "ok " + vesk_json::write_compact(*read);
  return "error " + read.error().message;
}

template <class T>
std::function<std::string()> reads(std::string text) {
  return [text] { return outcome(vesk_json::record_from_text<T>(text)); };
}

struct Case {
  std::string label;
  std::function<std::string()> run;
  std::string expected;
};

TEST(JobDecoding, TheWireRulesCaseByCase) {
  const std::vector<Case> cases = {
      // Tagged jobs: optional ids, the tag anywhere, unknown keys skipped, ranges checked.
      {"arm without id", reads<NotifyJob>(R"({"op":"arm","title":"T","body":"B","fire_in_s":5})"),
       R"(ok {"op":"arm","id":null,"title":"T","body":"B","fire_in_s":5})"},
      {"arm with a null id", reads<NotifyJob>(R"({"op":"arm","id":null,"title":"T","body":"B","fire_in_s":5})"),
       R"(ok {"op":"arm","id":null,"title":"T","body":"B","fire_in_s":5})"},
      {"post tagged last with an extra key",
       reads<NotifyJob>(R"({"title":"T","extra":[1,{"x":2}],"extra":0,"body":"B","op":"post"})"),
       R"(ok {"op":"post","title":"T","body":"B"})"},
      {"arm without fire_in_s", reads<NotifyJob>(R"({"op":"arm","title":"T","body":"B"})"),
       "error missing field `fire_in_s`"},
      {"cancel without id", reads<NotifyJob>(R"({"op":"cancel"})"), "error missing field `id`"},
      {"negative id", reads<NotifyJob>(R"({"op":"arm","id":-1,"title":"T","body":"B","fire_in_s":5})"),
       "error invalid value: integer `-1`, expected u64"},
      {"fractional fire_in_s", reads<NotifyJob>(R"({"op":"arm","title":"T","body":"B","fire_in_s":1.5})"),
       "error invalid type: floating point `1.5`, expected u64"},
      {"a known field twice", reads<NotifyJob>(R"({"op":"cancel","id":1,"id":2})"), "error duplicate field `id`"},
      {"two tags", reads<NotifyJob>(R"({"op":"cancel","id":1,"op":"cancel"})"), "error duplicate field `op`"},
      {"no tag", reads<NotifyJob>(R"({"id":1})"), "error missing field `op`"},
      {"a tag that is no string", reads<NotifyJob>(R"({"op":3})"),
       "error invalid type: integer `3`, expected variant identifier"},
      {"unknown tag, four kinds", reads<NotifyJob>(R"({"op":"arms"})"),
       "error unknown variant `arms`, expected one of `request_permission`, `arm`, `post`, `cancel`"},
      {"unknown tag, two kinds", reads<ReviewOp>(R"({"op":"review"})"),
       "error unknown variant `review`, expected `request_review` or `open_store_listing`"},
      {"unknown tag, one kind", reads<LinkOp>(R"({"op":"open"})"), "error unknown variant `open`, expected `open_url`"},
      {"not an object", reads<NotifyJob>("5"), "error invalid type: integer `5`, expected internally tagged enum NotifyJob"},
      {"array form", reads<NotifyJob>(R"(["arm",7,"T","B",5])"),
       R"(ok {"op":"arm","id":7,"title":"T","body":"B","fire_in_s":5})"},
      {"array form too short", reads<NotifyJob>(R"(["cancel"])"),
       "error invalid length 0, expected struct variant NotifyJob::Cancel with 1 element"},
      {"a field of the wrong type", reads<NotifyJob>(R"({"op":"post","title":1,"body":"B"})"),
       "error invalid type: integer `1`, expected a string"},
      {"print_text with both texts", reads<PrintJob>(R"({"op":"print_text","title":"T","text":"x"})"),
       R"(ok {"op":"print_text","title":"T","text":"x"})"},
      // Links: the target is optional and exact.
      {"open_url without target", reads<LinkOp>(R"({"op":"open_url","url":"https://a"})"),
       R"(ok {"op":"open_url","url":"https://a","target":null})"},
      {"target Current", reads<LinkOp>(R"({"op":"open_url","url":"https://a","target":"Current"})"),
       "error unknown variant `Current`, expected `external` or `current`"},
      {"target current", reads<LinkOp>(R"({"op":"open_url","url":"","target":"current"})"),
       R"(ok {"op":"open_url","url":"","target":"current"})"},
      // Consent: a record's stray kind is skipped; a request needs both texts.
      {"consent_record with kind", reads<ConsentOp>(R"({"op":"consent_record","kind":"Policy"})"),
       R"(ok {"op":"consent_record"})"},
      {"consent_request without policy", reads<ConsentOp>(R"({"op":"consent_request","kind":"Policy"})"),
       "error missing field `policy_id`"},
      // Captures.
      {"offscreen without scale",
       reads<CaptureOp>(R"({"target":{"Offscreen":{"node":"n","width":4,"height":2}},"mime":"image/png"})"),
       R"(ok {"target":{"Offscreen":{"node":"n","width":4,"height":2,"scale":1.0}},"mime":"image/png","quality":null,"region":null})"},
      {"offscreen without node",
       reads<CaptureOp>(R"({"target":{"Offscreen":{"width":4,"height":2,"scale":2}},"mime":"image/png"})"),
       "error missing field `node`"},
      {"offscreen as a bare word", reads<CaptureTarget>(R"("Offscreen")"),
       "error invalid type: unit variant, expected struct OffscreenImage"},
      {"a unit target as an object", reads<CaptureTarget>(R"({"FullWindow":null})"), R"(ok "FullWindow")"},
      {"an unknown target", reads<CaptureTarget>(R"("Window")"),
       "error unknown variant `Window`, expected one of `PrimarySurface`, `FullWindow`, `Offscreen`"},
      {"a region and quality",
       reads<CaptureOp>(R"({"mime":"image/jpeg","quality":0.5,"region":{"x":1,"y":2,"width":3,"height":4.5},"target":"PrimarySurface"})"),
       R"(ok {"target":"PrimarySurface","mime":"image/jpeg","quality":0.5,"region":{"x":1.0,"y":2.0,"width":3.0,"height":4.5}})"},
      {"a width beyond u32",
       reads<OffscreenImage>(R"({"node":"n","width":4294967296,"height":2})"),
       "error invalid value: integer `4294967296`, expected u32"},
      // Fetch jobs: all five fields, headers as pairs, bytes in range.
      {"fetch without headers", reads<std::vector<FetchJob>>(R"([{"id":1,"method":"GET","url":"u","body":[]}])"),
       "error missing field `headers`"},
      {"fetch without id and body", reads<std::vector<FetchJob>>(R"([{"method":"GET","url":"u","headers":[]}])"),
       "error missing field `id`"},
      {"no fetch jobs", reads<std::vector<FetchJob>>("[]"), "ok []"},
      {"a fetch in array form of four", reads<std::vector<FetchJob>>(R"([[1,"GET","u",[]]])"),
       "error invalid length 4, expected struct FetchJob with 5 elements"},
      {"a header that is no pair", reads<std::vector<FetchJob>>(R"([{"id":1,"method":"GET","url":"u","headers":[["a"]],"body":[]}])"),
       "error invalid length 1, expected a tuple of size 2"},
      {"a byte over 255", reads<std::vector<FetchJob>>(R"([{"id":1,"method":"GET","url":"u","headers":[],"body":[256]}])"),
       "error invalid value: integer `256`, expected u8"},
      {"an odd method reads", reads<std::vector<FetchJob>>(R"([{"id":2,"method":"get","url":"u","headers":[["A","b"]],"body":[1]}])"),
       R"(ok [{"id":2,"method":"get","url":"u","headers":[["A","b"]],"body":[1]}])"},
      // Batches read whole or not at all.
      {"a bad second print job",
       [] { return outcome(decode_print_jobs(R"([{"op":"print_page"},{"op":"print_text","title":"x"},{"op":"print_page"}])")); },
       "error missing field `text`"},
      {"a bad second capture",
       [] { return outcome(decode_capture_ops(R"([{"target":"FullWindow","mime":"a"},{"target":"FullWindow"},{"target":"FullWindow","mime":"b"}])")); },
       "error missing field `mime`"},
      // Share records: every field optional, six in array form, texts only.
      {"an empty share object", reads<std::vector<ShareJob>>("[{}]"),
       R"(ok [{"text":null,"url":null,"title":null,"blob_handle":null,"filename":null,"mime":null}])"},
      {"share text twice, first null", reads<std::vector<ShareJob>>(R"([{"text":null,"text":"x"}])"),
       "error duplicate field `text`"},
      {"a share of five elements", reads<std::vector<ShareJob>>(R"([[null,null,null,null,null]])"),
       "error invalid length 5, expected struct ShareJob with 6 elements"},
      {"a share of six elements", reads<std::vector<ShareJob>>(R"([["t",null,null,null,null,"m"]])"),
       R"(ok [{"text":"t","url":null,"title":null,"blob_handle":null,"filename":null,"mime":"m"}])"},
      {"a number as a share field", reads<std::vector<ShareJob>>(R"([{"url":5}])"),
       "error invalid type: integer `5`, expected a string"},
      {"a number as a share record", reads<std::vector<ShareJob>>("[5]"),
       "error invalid type: integer `5`, expected struct ShareJob"},
      {"an object as the list", reads<std::vector<ShareJob>>("{}"), "error invalid type: map, expected a sequence"},
      {"a share with an unknown key", reads<std::vector<ShareJob>>(R"([{"mime":"m","colour":[1]}])"),
       R"(ok [{"text":null,"url":null,"title":null,"blob_handle":null,"filename":null,"mime":"m"}])"},
      {"nothing at all", reads<std::vector<ShareJob>>(" \n"), "error EOF while parsing a value"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.label;
}

TEST(JobDecoding, SingleRecordsAndBareWords) {
  auto arm = decode_notify_job(R"({"op":"arm","id":3,"title":"T","body":"B","fire_in_s":9})");
  ASSERT_TRUE(arm);
  EXPECT_EQ(*arm, NotifyJob(notify_job::Arm{3, "T", "B", 9}));

  auto link = vesk_json::record_from_text<LinkOp>(R"({"url":"https://a","op":"open_url"})");
  ASSERT_TRUE(link);
  EXPECT_EQ(target_of(std::get<link_op::OpenUrl>(*link)), LinkTarget::external);

  EXPECT_EQ(parse_link_target("current"), LinkTarget::current);
  EXPECT_EQ(parse_link_target("External").error().message,
            "unknown variant `External`, expected `external` or `current`");
  EXPECT_EQ(parse_consent_kind("AgeGate"), ConsentKind::AgeGate);
  EXPECT_EQ(parse_consent_kind("age_gate").error().message,
            "unknown variant `age_gate`, expected one of `Policy`, `Tracking`, `AgeGate`, `Analytics`, `Diagnostics`");

  EXPECT_EQ(decode_region(R"({"x":0,"y":0,"width":1})").error().message, "missing field `height`");
  auto target = decode_capture_target(R"({"Offscreen":{"node":"n","width":1,"height":1,"scale":null}})");
  ASSERT_TRUE(target);
  EXPECT_EQ(std::get<OffscreenImage>(*target).scale, 1.0f);

  // Errors read from text say where.
  EXPECT_EQ(vesk_json::to_string(decode_notify_job("{\"op\":\"cancel\",\n\"id\":1.5}").error()),
            "invalid type: floating point `1.5`, expected u64 at line 2 column 8");

  EXPECT_EQ(refuse_print_job(print_job::PrintText{"T", "x"}), "printing is not available on this host");
}

TEST(HostReceipts, DecodeForTheirPort) {
  using vesk_platform::Capability;
  auto full = decode_host_receipt(Capability::consent,
                                  R"({"status":"granted","kind":"Policy","policy_id":"p1","success":true,"extra":1})");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (HostDrainReceipt{"granted", std::nullopt, std::nullopt, true, "Policy", "p1"}));
  EXPECT_EQ(receipt_reason(*full), "granted");
  EXPECT_EQ(receipt_reason(HostDrainReceipt{"failed", std::nullopt, "no network", std::nullopt, std::nullopt, std::nullopt}),
            "no network");

  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"url":"https://a"})", "links: malformed host message: missing status"},
      {R"({"status":null})", "links: malformed host message: missing status"},
      {R"({"status":"opened","status":"opened"})",
       "links: malformed host message: duplicate field `status` at line 1 column 27"},
      {R"({"status":"opened","success":"yes"})",
       "links: malformed host message: invalid type: string \"yes\", expected a boolean at line 1 column 34"},
      {"opened", "links: malformed host message: expected value at line 1 column 1"},
  };
  for (const auto& [text, message] : refused) {
    auto receipt = decode_host_receipt(Capability::links, text);
    ASSERT_FALSE(receipt) << text;
    EXPECT_EQ(vesk_platform::to_string(receipt.error()), message) << text;
  }

  // The host writes the present keys in ascending byte order, and reads its own text back.
  const HostDrainReceipt written{"unsupported", "u", "why", false, "Tracking", "p"};
  const std::string text = write_host_receipt(written);
  EXPECT_EQ(text, R"({"kind":"Tracking","policy_id":"p","reason":"why","status":"unsupported","success":false,"url":"u"})");
  EXPECT_EQ(decode_host_receipt(Capability::consent, text), written);
  HostDrainReceipt opened;
  opened.status = "opened";
  opened.url = "https://a";
  EXPECT_EQ(write_host_receipt(opened), R"({"status":"opened","url":"https://a"})");

  EXPECT_EQ(vesk_json::record_from_text<Seed>(R"({"device_id":"d","storage":"s"})").error().message,
            "missing field `platform_id`");
  EXPECT_EQ(vesk_json::record_from_text<Receipt>(R"({"status":"ok"})"), Receipt{"ok"});
}

}  // namespace
}  // namespace vesk_host_services
