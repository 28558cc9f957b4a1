#pragma once
// The one failure record of the whole update client, with the text each variant is shown as.
// Nothing of the client fails towards the application: every failing step ends in the status
// record (update_shared.h), which stores this text.
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace vesk_update {

struct UpdateError {
  // The configured public key is unusable.
  struct Key {
    std::string message;
    bool operator==(const Key&) const = default;
  };
  // A signature did not verify; carries the name of the file it was for.
  struct NotSigned {
    std::string file;
    bool operator==(const NotSigned&) const = default;
  };
  // A downloaded artifact or package is not what the feed said.
  struct Invalid {
    std::string message;
    bool operator==(const Invalid&) const = default;
  };
  // A delta package does not fit the installed files.
  struct NeedsFull {
    std::string message;
    bool operator==(const NeedsFull&) const = default;
  };
  // The feed is unreadable or does not fit this application.
  struct Feed {
    std::string message;
    bool operator==(const Feed&) const = default;
  };
  // The fetcher could not get a URL ("<url>: <reason>").
  struct Download {
    std::string message;
    bool operator==(const Download&) const = default;
  };
  // A local file step failed. `operation` is a constant label of the step ("stage",
  // "from_running_app", ...) for diagnostics; it is never part of the shown text.
  struct Io {
    std::string message;
    std::string_view operation;
    bool operator==(const Io&) const = default;
  };
  struct Install {
    std::string message;
    bool operator==(const Install&) const = default;
  };

  // The variants in their fixed order (the index is the variant's number).
  using Kind = std::variant<Key, NotSigned, Invalid, NeedsFull, Feed, Download, Io, Install>;
  Kind kind;

  bool operator==(const UpdateError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// The shown text: "update key: {}", "{} is not signed by this app's update key; it was not
// installed", "{}", "{}; the full package is needed", "update feed: {}", "download failed: {}",
// "{}" (an Io error's message only) and "install: {}".
std::string to_string(const UpdateError& error);

}  // namespace vesk_update

template <>
struct fmt::formatter<vesk_update::UpdateError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_update::UpdateError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_update::to_string(e), ctx);
  }
};
