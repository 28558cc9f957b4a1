// Retry from the history: the kept recording transcribed again, the row overwritten, the text left
// on the clipboard.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/engine/retry.h"
#include "core/engine/tests/finish_fixture.h"
#include "framework/testing/eventually.h"

namespace murmel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// In this file a final slot that reports this error starts its cooldown, either recorded by hand
// before a retry or returned by the transcriber during one.
const SpeechError kModelUnavailable{SpeechError::Reported{"model_not_available", "the model is resting"}};
// The reason a retry gives when neither a final transcriber nor a realtime service is set; it
// reaches the tests through FallbackUsed or as the row's error text.
const SpeechError kNoSpeechService{SpeechError::Closed{"no speech service"}};

// Each test stores a finished row and its audio file with stored_row(), runs one retry over it,
// then compares the row, the events, the clipboard and the calls the transcribers received.
class RetryTest : public FinishTest {
 protected:
  // A finished row with its recording on disk, as a failed dictation leaves it.
  std::int64_t stored_row(std::string_view recording, UtteranceMode mode = UtteranceMode{UtteranceMode::Dictate{}}) {
    // The row comes first because the recording's path is derived from its id.
    auto id = insert_utterance(*journal_, mode, "com.example.notes");
    EXPECT_TRUE(id);
    write_recording(*id, recording);
    UtteranceTimings timings;
    // Neither value can come from the short recordings used here, so a row that still shows 999
    // was not rewritten: 500 samples give 31 ms, 320 give 20 and an empty file gives 0.
    timings.audio_ms = 999;
    timings.total_ms = 1234;
    // The row starts with an error text, so the tests that expect no error afterwards prove that a
    // successful retry clears it.
    EXPECT_TRUE(finish_row(*journal_, *id, true, std::nullopt, "transcription failed: earlier", timings));
    // Throws away what is queued so far, so that a later drain_events() returns only what the
    // retry sent.
    drain_events();
    return *id;
  }
  void write_recording(std::int64_t id, std::string_view bytes) {
    // Truncation replaces the whole recording, and the stream closes at the end of the function,
    // so the bytes are written out before a retry reads them.
    std::ofstream out(journal_->recording_path(id), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Two results are nested here: the outer one says whether the task ran to its end, the inner one
  // is the retry's own. When the outer one fails, the empty value returned counts as success to
  // the caller, but ADD_FAILURE has already failed the test.
  std::expected<void, EngineError> retry(std::int64_t id) {
    auto done = runtime_.block_on(retry_utterance(engine_, id));
    if (!done) {
      ADD_FAILURE() << "the retry task ended without a value: " << vesk_runtime::to_string(done.error());
      return {};
    }
    return *done;
  }

  std::vector<std::string> audio_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(journal_->audio_dir())) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared as
    // a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(ReadRecording, BytesBecomeLittleEndianSamplesAndATrailingOddByteIsIgnored) {
  TempDir dir;
  const auto path = dir.path() / "1.pcm";
  struct Case {
    std::string bytes;
    std::vector<std::int16_t> samples;
  };
  // The low byte comes first: 34 12 is 0x1234 and 00 80 is 0x8000, which is -32768. In the last
  // case 07 has no partner and is dropped. The lengths are passed explicitly because a zero byte
  // would otherwise end the string.
  const std::vector<Case> cases = {
      {"", {}},
      {std::string("\x01", 1), {}},
      {std::string("\x34\x12\xff\xff\x00\x80\xff\x7f", 8), {0x1234, -1, -32768, 32767}},
      {std::string("\x34\x12\x07", 3), {0x1234}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    {
      // The inner scope closes the stream, so the bytes are in the file before read_recording()
      // opens it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    auto samples = read_recording(path);
    ASSERT_TRUE(samples) << to_string(samples.error());
    EXPECT_EQ(*samples, c.samples);
  }
  // Larger than one read.
  std::vector<std::int16_t> long_recording(100'000);
  // The cast wraps: sample 4681 is 32767 and sample 4682, 32774 before the cast, becomes -32762.
  // Since 7 is odd, no value repeats within 65,536 samples, so a block of the 200,000 bytes that
  // was lost, doubled or swapped would show up.
  for (std::size_t i = 0; i < long_recording.size(); ++i) long_recording[i] = static_cast<std::int16_t>(i * 7);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = le_bytes(long_recording);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(read_recording(path), long_recording);
}

// No row is inserted, so the id cannot be found. The retry has to stop at that lookup: no
// transcriber call, no event and no new row.
TEST_F(RetryTest, ARowThatIsNotInTheJournalIsAnErrorAndNothingIsWritten) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  use_services(nullptr, final_text);
  auto done = retry(4242);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), EngineError{EngineError::UtteranceMissing{4242}});
  EXPECT_EQ(to_string(done.error()), "utterance 4242 is not in the journal");
  EXPECT_EQ(count("utterances"), 0);
  EXPECT_EQ(final_text->call_count(), 0u);
  EXPECT_THAT(drain_events(), IsEmpty());
}

// Two ways to fail: nothing at the path, or a folder, which POSIX lets a program open for reading
// and refuses only at the read. Both must end in the same kind of error before a transcriber is
// called.
TEST_F(RetryTest, ARecordingThatCannotBeReadIsTheAudioFileErrorAndTheRowStaysAsItWas) {
  for (const bool folder_in_its_place : {false, true}) {
    SCOPED_TRACE(folder_in_its_place ? "a folder at the recording's path" : "no recording");
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    use_services(nullptr, final_text);
    const std::int64_t id = stored_row("");
    std::filesystem::remove(journal_->recording_path(id));
    if (folder_in_its_place) std::filesystem::create_directory(journal_->recording_path(id));
    // The whole row is kept for comparison, so a change to the old error, the timings or the stage
    // would be noticed.
    const UtteranceRow before = row(id);

    auto done = retry(id);
    ASSERT_FALSE(done);
    ASSERT_TRUE(done.error().is<EngineError::Journal>());
    // The journal's error arrives wrapped in an EngineError, so both layers are checked, then the
    // text that comes out of them.
    EXPECT_TRUE(std::get<EngineError::Journal>(done.error().kind).error.is<JournalError::AudioFile>());
    EXPECT_THAT(to_string(done.error()), StartsWith("journal audio file: "));
    EXPECT_EQ(row(id), before);
    EXPECT_EQ(final_text->call_count(), 0u);
    EXPECT_THAT(drain_events(), IsEmpty());
  }
}

// Follows one successful retry through everything it touches: the transcriber's input, the
// rewritten row, the clipboard, the events and the audio file. A realtime service is set too, but
// the final transcriber is not cooling down and is the one that gets the audio.
TEST_F(RetryTest, TheFinalTranscribersTextGoesToTheClipboardNeverIntoTheFocusedField) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  final_text->reply_with("hello again");
  use_services(std::make_shared<InProcessRealtime>(), final_text);
  // A translation row is cleaned as a dictation: with the cleanup model off a translation could
  // not be cleaned at all.
  engine_.settings.cleanup.enabled = false;
  std::vector<std::int16_t> recorded(500);
  // Signs alternate and the size grows (0, -60, 120, -180), so every sample is different. The
  // largest, 499 * 60 = 29,940, still fits in 16 bits.
  for (std::size_t i = 0; i < recorded.size(); ++i) recorded[i] = static_cast<std::int16_t>((i % 2 ? -60 : 60) * static_cast<int>(i));
  const std::string bytes = le_bytes(recorded) + "\x05";  // an odd byte at the end
  const std::int64_t id = stored_row(bytes, UtteranceMode{UtteranceMode::Translate{"de"}});
  const UtteranceRow before = row(id);

  ASSERT_TRUE(retry(id));

  const auto calls = final_text->wait_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].samples, recorded);
  EXPECT_EQ(calls[0].context.dictation_header, "label-" + std::to_string(id));
  // 500 samples at 16,000 a second last 31.25 ms, and the budget keeps the fraction. The row's
  // audio_ms below holds whole milliseconds, hence 31.
  EXPECT_EQ(calls[0].budget, 300ms + 31250us) << "final_ms plus the 500 samples";

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.outcome, Outcome::Clipboard);
  EXPECT_EQ(r.transcript, "hello again");
  EXPECT_EQ(r.transcript_source, TranscriptSource::Segments);
  ASSERT_TRUE(r.cleaned);
  // The cleanup model is off, so the rules clean the text, although the row is a translation.
  EXPECT_EQ(r.cleaned_by, CleanedBy::Rules);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.audio_ms, 31);
  EXPECT_TRUE(r.release_to_final_ms && r.cleanup_ms && r.insert_ms && r.total_ms);
  // What describes the original dictation stays: its mode, start time and app. Only the results
  // are overwritten.
  EXPECT_EQ(r.mode, "translate:de");
  EXPECT_EQ(r.started_at_ms, before.started_at_ms);
  EXPECT_EQ(r.app_id, before.app_id);

  EXPECT_EQ(clipboard_->text(), r.cleaned);
  EXPECT_THAT(inserter_->inserted(), IsEmpty());

  const auto events = drain_events();
  // The Inserting phase is announced even though the text goes no further than the clipboard.
  EXPECT_THAT(stages(events), ElementsAre(UtterancePhase::Finalizing, UtterancePhase::Cleaning,
                                          UtterancePhase::Inserting, UtterancePhase::Done));
  EXPECT_THAT(notices(events), IsEmpty());
  const auto done = finished(events);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text, r.cleaned);
  EXPECT_EQ(done->outcome, Outcome::Clipboard);
  EXPECT_EQ(done->id, id);

  // The recording is only read.
  EXPECT_EQ(read_file(journal_->recording_path(id)), bytes);
  // RecordingFile::create_new() on this path would have moved the recording to a .stale name, so a
  // single file in the folder shows that the retry did not go through it.
  EXPECT_THAT(audio_files(), ElementsAre(std::to_string(id) + ".pcm"));
}

// A text that cannot be delivered does not fail the retry: the row is Done with its cleaned text
// and only the outcome says HistoryOnly. The two rounds differ in the notice, as a refused
// clipboard is reported and disabled insertion is not.
TEST_F(RetryTest, WithoutAWorkingClipboardTheTextIsKeptInTheHistoryOnly) {
  for (const bool insertion_disabled : {false, true}) {
    SCOPED_TRACE(insertion_disabled ? "insertion disabled" : "the clipboard refuses");
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    final_text->reply_with("hello again");
    use_services(nullptr, final_text);
    engine_.insertion_disabled = insertion_disabled;
    clipboard_->refuse_writes(vesk_platform::ClipboardError::platform("denied", "the pasteboard is locked"));
    const std::int64_t id = stored_row(le_bytes(std::vector<std::int16_t>(160, 1000)));

    ASSERT_TRUE(retry(id));
    const UtteranceRow r = row(id);
    EXPECT_EQ(r.stage, UtteranceStage::Done);
    EXPECT_EQ(r.outcome, Outcome::HistoryOnly);
    EXPECT_TRUE(r.cleaned);
    EXPECT_THAT(inserter_->inserted(), IsEmpty());
    const auto events = drain_events();
    if (insertion_disabled) {
      EXPECT_THAT(notices(events), IsEmpty());
    } else {
      // The notice joins two reasons: why the text was not inserted, then why the clipboard did
      // not take it either.
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::Problem{
                                       id, "no text field has focus; clipboard: clipboard: the pasteboard is locked"}}));
    }
  }
}

// An empty file is not an error. The transcriber is still called once, with final_ms alone as its
// budget because there is no audio to add, and its empty reply ends as Outcome::Empty with the
// clipboard untouched.
TEST_F(RetryTest, AnEmptyRecordingGivesTheTranscriberNoSamples) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  final_text->reply_with("");
  use_services(nullptr, final_text);
  const std::int64_t id = stored_row("");

  ASSERT_TRUE(retry(id));
  const auto calls = final_text->wait_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0].samples, IsEmpty());
  EXPECT_EQ(calls[0].budget, 300ms);
  const UtteranceRow r = row(id);
  EXPECT_EQ(r.audio_ms, 0);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.outcome, Outcome::Empty);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_FALSE(clipboard_->text());
}

TEST_F(RetryTest, ACoolingFinalTranscriberIsReplacedByAOneShotRealtimeSession) {
  auto realtime = std::make_shared<InProcessRealtime>();
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  use_services(realtime, final_text);
  engine_.settings.deadlines.connect_ms = 1234;
  const std::expected<std::string, SpeechError> unavailable = std::unexpected(kModelUnavailable);
  // The cooldown has to be in place before the retry starts, since the retry picks its transcriber
  // by it.
  record_service_result(*engine_.health, ServiceSlot::Final, "final-file", unavailable, engine_.events);
  std::vector<std::int16_t> recorded(1000);
  for (std::size_t i = 0; i < recorded.size(); ++i) recorded[i] = static_cast<std::int16_t>(i);
  const std::int64_t id = stored_row(le_bytes(recorded));

  // Spawned instead of run through retry(), which would block this thread: the test itself must
  // supply the service side that the retry is waiting for.
  auto task = runtime_.handle().spawn(retry_utterance(engine_, id));
  std::shared_ptr<SessionPeer> peer;
  // The session is opened on the runtime at some later moment, so the condition polls and keeps
  // the peer as soon as there is one.
  vesk_testing::eventually([&] { return (peer = realtime->peer(0)) != nullptr; });
  ASSERT_TRUE(peer);
  ServiceSide service(peer, [](vesk::Sender<SessionEvent>& events) { (void)events.send(final_event("from the stream")); });
  auto done = task.join_blocking();
  ASSERT_TRUE(done);
  ASSERT_TRUE(*done);
  service.join();

  EXPECT_EQ(final_text->call_count(), 0u);
  EXPECT_THAT(realtime->limits(), ElementsAre(1234ms));
  ASSERT_EQ(realtime->contexts().size(), 1u);
  EXPECT_EQ(realtime->contexts()[0].dictation_header, "label-" + std::to_string(id));

  // The whole recording in order, then Finalize and Close.
  std::vector<std::int16_t> sent;
  const auto commands = service.commands();
  ASSERT_GE(commands.size(), 2u);
  // Walks over all but the last two commands; with five of them, i is 0, 1 and 2. Adding 2 to i
  // avoids subtracting from an unsigned size. std::get throws on anything but Audio, so this also
  // proves that no other command came in between.
  for (std::size_t i = 0; i + 2 < commands.size(); ++i) {
    const auto& audio = std::get<SessionCommand::Audio>(commands[i].kind);
    sent.insert(sent.end(), audio.samples.begin(), audio.samples.end());
  }
  EXPECT_EQ(sent, recorded);
  EXPECT_EQ(commands[commands.size() - 2], SessionCommand{SessionCommand::Finalize{}});
  EXPECT_EQ(commands.back(), SessionCommand{SessionCommand::Close{}});

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.transcript, "from the stream");
  EXPECT_EQ(r.transcript_source, TranscriptSource::Segments);
  EXPECT_EQ(r.outcome, Outcome::Clipboard);
  EXPECT_EQ(clipboard_->text(), r.cleaned);
  EXPECT_THAT(inserter_->inserted(), IsEmpty());
}

// With neither a final transcriber nor a realtime service the retry acts as if the connection had
// closed: a fallback gets the audio and the notice names that reason; without one the row fails
// with it.
TEST_F(RetryTest, WithoutATranscriberTheFallbackIsTriedThenTheRowFails) {
  for (const bool with_fallback : {true, false}) {
    SCOPED_TRACE(with_fallback ? "with a fallback" : "without a fallback");
    std::shared_ptr<ScriptedTranscriber> fallback;
    if (with_fallback) {
      fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
      fallback->reply_with("from the fallback");
    }
    use_services(nullptr, nullptr, fallback);
    // Puts a known text on the clipboard, so the failing round can show that it is left alone.
    ASSERT_TRUE(clipboard_->write_text("what the user copied"));
    const std::int64_t id = stored_row(le_bytes(std::vector<std::int16_t>(320, 500)));

    ASSERT_TRUE(retry(id));
    const auto events = drain_events();
    const UtteranceRow r = row(id);
    if (with_fallback) {
      EXPECT_EQ(r.stage, UtteranceStage::Done);
      EXPECT_EQ(r.transcript, "from the fallback");
      EXPECT_EQ(r.outcome, Outcome::Clipboard);
      EXPECT_EQ(r.error, std::nullopt);
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::FallbackUsed{id, kNoSpeechService}}));
      // 300 ms of final_ms plus 20 ms for the 320 samples: the fallback's budget follows the same
      // sum as the final transcriber's.
      EXPECT_EQ(fallback->wait_calls(1)[0].budget, 320ms);
    } else {
      const std::string text = "transcription failed: the speech connection closed: no speech service";
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      EXPECT_EQ(r.error, text);
      EXPECT_EQ(r.outcome, std::nullopt);
      // A failed retry replaces the old 999 as well: 320 samples are 20 ms.
      EXPECT_EQ(r.audio_ms, 20);
      EXPECT_THAT(kinds(events), ElementsAre("Stage Finalizing", "Stage Failed", "Problem", "Finished"));
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::Problem{id, text}}));
      EXPECT_EQ(clipboard_->text(), "what the user copied") << "no live text to copy";
    }
  }
}

TEST_F(RetryTest, AFinalTranscriberReportingItsModelUnavailableStartsItsCooldownBeforeTheFallback) {
  for (const bool with_fallback : {true, false}) {
    SCOPED_TRACE(with_fallback ? "with a fallback" : "without a fallback");
    // The first round leaves the final slot cooling down. With the same health object the second
    // round would pass over the final transcriber and never see its error.
    engine_.health = std::make_shared<ServiceHealth>();
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    final_text->reply_with(std::unexpected(kModelUnavailable));
    std::shared_ptr<ScriptedTranscriber> fallback;
    if (with_fallback) {
      fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
      fallback->reply_with("from the fallback");
    }
    use_services(nullptr, final_text, fallback);
    const std::int64_t id = stored_row(le_bytes(std::vector<std::int16_t>(320, 500)));

    ASSERT_TRUE(retry(id));
    EXPECT_TRUE(service_cooling_down(*engine_.health, ServiceSlot::Final));
    const auto events = drain_events();
    // In both rounds this notice comes first, ahead of the one that tells how the retry went on.
    const EngineNotice cooling{EngineNotice::ServiceCoolingDown{"final-file", ServiceSlot::Final}};
    const UtteranceRow r = row(id);
    if (with_fallback) {
      EXPECT_EQ(r.stage, UtteranceStage::Done);
      EXPECT_EQ(r.transcript, "from the fallback");
      EXPECT_THAT(notices(events),
                  ElementsAre(cooling, EngineNotice{EngineNotice::FallbackUsed{id, kModelUnavailable}}));
    } else {
      // This error gets a text of its own instead of the "transcription failed:" form, and the row
      // and the notice carry the same one.
      const std::string text = "the speech service isn't available right now; the audio is kept in History to retry later";
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      EXPECT_EQ(r.error, text);
      EXPECT_THAT(notices(events), ElementsAre(cooling, EngineNotice{EngineNotice::Problem{id, text}}));
    }
  }
}

}  // namespace
}  // namespace murmel::test
