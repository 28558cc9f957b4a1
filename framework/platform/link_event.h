#pragma once
// What became of a link: handed to the system opener, arrived from outside, or failed. The
// entries of the link event queue and of the host services' link and download rings.
#include <string>
#include <variant>

namespace vesk_platform {

namespace link_event {
struct Opened {
  std::string target;  // the URL or path handed to the system opener
  bool operator==(const Opened&) const = default;
};
struct Incoming {
  std::string text;  // e.g. a link that opened the application
  bool operator==(const Incoming&) const = default;
};
struct Failed {
  std::string target;
  std::string reason;
  bool operator==(const Failed&) const = default;
};
}  // namespace link_event

using LinkEvent = std::variant<link_event::Opened, link_event::Incoming, link_event::Failed>;

}  // namespace vesk_platform
