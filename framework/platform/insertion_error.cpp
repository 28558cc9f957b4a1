/*
 * Turns insertion errors and the enums inside them into text for messages and diagnostics.
 * to_string(InsertionError) picks a sentence by the alternative held; for AllFailed it appends
 * describe_attempts, which names each strategy through the to_string overloads and quotes its
 * reason with append_quoted. The functions share no state and build their result from the argument
 * alone.
 */
#include "framework/platform/insertion_error.h"

#include <array>

namespace vesk_platform {

std::string_view display_name(Permission permission) {
  // Indexed by the enumerator's numeric value, so the order here must follow the declaration of
  // Permission. A value of 7 or more makes at() throw std::out_of_range instead of reading past
  // the array.
  static constexpr std::array<std::string_view, 7> names = {
      "Notifications", "Camera", "Microphone", "Location", "Nearby devices", "Accessibility", "Input Monitoring"};
  return names.at(static_cast<std::size_t>(permission));
}

std::string_view to_string(InsertionStrategy strategy) {
  switch (strategy) {
    case InsertionStrategy::Accessibility:
      return "Accessibility";
    case InsertionStrategy::UnicodeKeystrokes:
      return "UnicodeKeystrokes";
    // ClipboardPaste leaves the switch to reach the final return, which also answers for a byte
    // that matches no enumerator. With no default label, a compiler can still warn about a newly
    // added enumerator.
    case InsertionStrategy::ClipboardPaste:
      break;
  }
  return "ClipboardPaste";
}

std::string_view to_string(SelectionStrategy strategy) {
  switch (strategy) {
    case SelectionStrategy::Accessibility:
      return "Accessibility";
    case SelectionStrategy::PrimarySelection:
      return "PrimarySelection";
    case SelectionStrategy::ClipboardCopy:
      break;
  }
  return "ClipboardCopy";
}

namespace {

// Appends the text in double quotes with escapes, so a reason that itself holds quotes or line
// breaks stays on one line and its end can be recognised.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  // The bytes are taken as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
  // negative, pass the c < 0x20 test and be escaped one by one.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string_view display_name(SessionKind kind) {
  switch (kind) {
    case SessionKind::Platform:
      return "Platform";
    case SessionKind::Wayland:
      return "Wayland";
    case SessionKind::NoDisplay:
      break;
  }
  return "NoDisplay";
}

std::string describe_attempts(const std::vector<StrategyAttempt>& attempts) {
  // An empty list gives "[]"; separators go before every entry but the first.
  std::string out = "[";
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    if (i > 0) out += ", ";
    const auto& a = attempts[i];
    out += "StrategyAttempt { strategy: ";
    if (const auto* s = std::get_if<InsertionStrategy>(&a.strategy)) {
      out += fmt::format("Insert({})", to_string(*s));
    } else {
      // The variant has just two alternatives, so once get_if has ruled out InsertionStrategy,
      // this get finds a SelectionStrategy.
      out += fmt::format("Select({})", to_string(std::get<SelectionStrategy>(a.strategy)));
    }
    out += ", reason: ";
    append_quoted(out, a.reason);
    out += " }";
  }
  out += "]";
  return out;
}

std::string to_string(const InsertionError& error) {
  // std::visit needs an overload for every alternative of InsertionError::Kind, so adding an
  // alternative without a message here fails to compile.
  struct Visitor {
    std::string operator()(const InsertionError::NoFocus&) const {
      return "no application or text element has keyboard focus";
    }
    std::string operator()(const InsertionError::SecureField& e) const {
      return fmt::format("the focused field in {} is a password or secure input field; text is not inserted there",
                         e.target.app_id);
    }
    std::string operator()(const InsertionError::SecureEventInput&) const {
      return "secure keyboard entry is on (another program, such as a password prompt or a screen locker, holds the "
             "keyboard); close it to insert text";
    }
    std::string operator()(const InsertionError::SecureStateUnknown& e) const {
      return fmt::format("whether the focused field in {} is a password field could not be determined, so it is not read",
                         e.target.app_id);
    }
    std::string operator()(const InsertionError::Elevated& e) const {
      return fmt::format(
          "{} runs with higher privileges than this app, so Windows blocks input to it; run this app elevated or "
          "target another window",
          e.target.app_id);
    }
    std::string operator()(const InsertionError::FocusMoved&) const {
      return "keyboard focus moved to another window before the text was sent";
    }
    std::string operator()(const InsertionError::ModifiersHeld&) const {
      return "modifier keys are still held; release them and try again";
    }
    std::string operator()(const InsertionError::PermissionMissing& e) const {
      // Accessibility gets its own advice, because it is turned on through the assistive
      // technology settings and also depends on a running bus; other permissions share the general
      // sentence below.
      if (e.permission == Permission::Accessibility) {
        return fmt::format(
            "the {} permission is not granted; turn on assistive technologies in the desktop's accessibility settings "
            "(the AT-SPI accessibility bus must be running)",
            display_name(e.permission));
      }
      return fmt::format("the {} permission is not granted; grant it in the desktop's settings", display_name(e.permission));
    }
    std::string operator()(const InsertionError::Unavailable& e) const {
      return fmt::format("text insertion is unavailable in this session ({})", display_name(e.session));
    }
    std::string operator()(const InsertionError::NothingSelected&) const {
      return "nothing is selected in the focused application";
    }
    std::string operator()(const InsertionError::EmptyText&) const { return "the text to insert is empty"; }
    std::string operator()(const InsertionError::AllFailed& e) const {
      return "every strategy failed: " + describe_attempts(e.attempts);
    }
  };
  return std::visit(Visitor{}, error.kind);
}

}  // namespace vesk_platform
