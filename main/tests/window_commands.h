/*
 * Turns the window commands drained from an event sink into one line of text each, in the order in
 * which the drain hands them over, so that a test can compare a whole list at once.
 */
#pragma once
// The window commands a test's sink received, as short texts that a table can list.
#include <string>
#include <variant>
#include <vector>

#include "framework/app/app_loop/event_sink.h"
#include "framework/base/overloaded.h"

namespace murmel_main {

// Every branch returns std::string, as std::visit needs one return type for all. A command type
// without a branch of its own falls to the generic last one and reads "other".
inline std::string describe_command(const vesk_app::WindowCommand& command) {
  return std::visit(vesk::Overloaded{
                        [](const vesk_app::SetVisible& c) {
                          // A window "main" shown with a fade reads "SetVisible main true fade";
                          // without the fade the text ends at "true".
                          return "SetVisible " + c.window + (c.visible ? " true" : " false") +
                                 (c.fade ? " fade" : "");
                        },
                        [](const vesk_app::BringToFront& c) { return "BringToFront " + c.window; },
                        [](const vesk_app::Move& c) { return "Move " + c.window; },
                        [](const vesk_app::Resize& c) {
                          return "Resize " + c.window + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
                        },
                        [](const vesk_app::SetDockVisible& c) {
                          return std::string("SetDockVisible ") + (c.show ? "true" : "false");
                        },
                        [](const vesk_app::Exit&) { return std::string("Exit"); },
                        [](const auto&) { return std::string("other"); },
                    },
                    command);
}

inline std::vector<std::string> drain_described(const vesk_app::AppEventSink& sink) {
  std::vector<std::string> described;
  for (const auto& command : vesk_app::event_sink_drain(sink)) described.push_back(describe_command(command));
  return described;
}

}  // namespace murmel_main
