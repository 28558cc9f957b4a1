/*
 * Turns the engine's notices into the sentences shown to the user, and tells which utterance an
 * update belongs to. Both functions visit a variant with one lambda per alternative and no
 * catch-all, so a kind added to either variant stops the build here until it gets a lambda of its
 * own.
 */
#include "app/service/engine_update.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace murmel_app {

// Each lambda spells out its return type because std::visit needs the same one from all of them; a
// bare nullopt or string would deduce another.
std::optional<std::string> notice_text(const EngineNotice& notice) {
  using N = EngineNotice;
  return std::visit(
      vesk::Overloaded{
          [](const N::Unfinished& n) -> std::optional<std::string> {
            // A count of 0 is not held back: it reads "0 unfinished dictation(s) from last time
            // are in History".
            return fmt::format("{} unfinished dictation(s) from last time are in History", n.count);
          },
          [](const N::OnClipboard& n) -> std::optional<std::string> {
            return fmt::format("{}: the text is on the clipboard and in History", n.reason);
          },
          [](const N::KeptInHistory& n) -> std::optional<std::string> {
            return fmt::format("kept in History: {}", n.reason);
          },
          [](const N::WithoutCleanup& n) -> std::optional<std::string> {
            return fmt::format("inserted without the cleanup model ({})", n.reason);
          },
          [](const N::LiveTextUsed& n) -> std::optional<std::string> {
            return fmt::format("inserted the live text; the accurate text did not arrive: {}", n.reason);
          },
          [](const N::Fallback&) -> std::optional<std::string> { return std::nullopt; },
          [](const N::ServiceUnavailable& n) -> std::optional<std::string> {
            // The wording depends on the service's role alone; service_name stays out of the
            // user's text.
            if (n.service == SpeechServiceKind::Accurate) {
              return "The accurate speech service isn't available right now: dictating with the live text for a while";
            }
            return "The backup speech service isn't available right now: a failed dictation stays in History to retry";
          },
          [](const N::HistoryReplaced& n) -> std::optional<std::string> { return n.text; },
      },
      notice.kind);
}

std::optional<std::int64_t> EngineUpdate::utterance() const {
  return std::visit(Overloaded{
                        [](const State& u) -> std::optional<std::int64_t> { return u.utterance; },
                        [](const LiveText& u) -> std::optional<std::int64_t> { return u.utterance; },
                        [](const Finished& u) -> std::optional<std::int64_t> { return u.utterance; },
                        [](const Notice&) -> std::optional<std::int64_t> { return std::nullopt; },
                    },
                    kind);
}

}  // namespace murmel_app
