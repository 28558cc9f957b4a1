/*
 * Turns hand-typed key transitions into commands for a listener thread, which feeds them to a
 * ChordMatcher. The keyboard and the loop's stop() share one command channel, so a stop takes
 * effect after the commands queued ahead of it. Each keyboard call carries its own reply channel
 * and waits on it, which makes the calls synchronous.
 */
#include "framework/platform/in_process_shortcuts.h"

namespace vesk_platform {
namespace detail {

// The waiting caller blocks on the other end of `reply`; a Stop carries an empty one because it
// gets no answer.
struct InProcessCommand {
  struct Key {
    vesk_input::InputKey key;
    bool pressed;
  };
  struct Click {};
  struct LoseKeyboard {};
  struct Stop {};
  std::variant<Key, Click, LoseKeyboard, Stop> kind;
  vesk::Sender<bool> reply;
};

}  // namespace detail

namespace {

using detail::InProcessCommand;

class InProcessLoop final : public ListenerLoop {
 public:
  explicit InProcessLoop(vesk::Sender<InProcessCommand> commands) : commands_(std::move(commands)) {}
  void stop() override { commands_.send(InProcessCommand{InProcessCommand::Stop{}, {}}); }

 private:
  vesk::Sender<InProcessCommand> commands_;
};

}  // namespace

InProcessKeyboard::InProcessKeyboard(vesk::Sender<InProcessCommand> commands) : commands_(std::move(commands)) {}

// Must not be called on the listener thread: it would wait for a reply that only that thread can
// send.
std::optional<bool> InProcessKeyboard::send(InProcessCommand command) {
  auto [reply_tx, reply_rx] = vesk::unbounded_channel<bool>();
  command.reply = std::move(reply_tx);
  if (!commands_.send(std::move(command))) return std::nullopt;
  return reply_rx.recv();
}

std::optional<bool> InProcessKeyboard::press(const vesk_input::InputKey& key) {
  return send({InProcessCommand::Key{key, true}, {}});
}
std::optional<bool> InProcessKeyboard::release(const vesk_input::InputKey& key) {
  return send({InProcessCommand::Key{key, false}, {}});
}
void InProcessKeyboard::click() { send({InProcessCommand::Click{}, {}}); }
void InProcessKeyboard::lose_keyboard() { send({InProcessCommand::LoseKeyboard{}, {}}); }

std::expected<InProcessListener, ShortcutError> start_in_process_listener(ListenerOptions options, bool can_swallow) {
  auto [commands_tx, commands_rx] = vesk::unbounded_channel<InProcessCommand>();
  auto receiver = std::make_shared<vesk::Receiver<InProcessCommand>>(std::move(commands_rx));
  // The sender is copied here because the keyboard takes the original below.
  auto loop = std::make_shared<InProcessLoop>(commands_tx);

  auto body = [receiver, loop, can_swallow](ListenerContext context) mutable {
    // Moved into a local so that the receiving end is destroyed when the body returns, even if the
    // lambda lives on. The body can therefore run only once.
    auto commands = std::move(*receiver);
    ChordMatcher matcher(context.clock, context.started_at, std::move(context.control), context.event_sink(),
                         can_swallow);
    // The matcher is ready before the start is reported. If the report cannot be delivered, the
    // body ends without serving commands.
    if (!context.start.send(StartResult{std::move(loop)})) return;
    while (auto command = commands.recv()) {
      if (const auto* key = std::get_if<InProcessCommand::Key>(&command->kind)) {
        command->reply.send(matcher.feed(key->key, key->pressed));
      } else if (std::holds_alternative<InProcessCommand::Click>(command->kind)) {
        // The false reply only releases the waiting click(), which discards it.
        matcher.clear_tap_candidates();
        command->reply.send(false);
      } else if (std::holds_alternative<InProcessCommand::LoseKeyboard>(command->kind)) {
        matcher.flush();
        command->reply.send(false);
      } else {
        return;
      }
    }
  };
  auto listener = start_listener(std::move(body), std::move(options));
  if (!listener) return std::unexpected(std::move(listener.error()));
  return InProcessListener{std::move(*listener), std::make_shared<InProcessKeyboard>(std::move(commands_tx))};
}

}  // namespace vesk_platform
