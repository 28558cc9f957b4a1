/*
 * Turns a caught exception into a report of label, message and thread; the thread name is read
 * during the call, so call it on the thread that caught the failure.
 */
#include "framework/ui/work_panic_report.h"

#include "framework/base/exception_text.h"
#include "framework/base/thread.h"

namespace vesk_ui {
namespace {

std::string reporting_thread_name() {
  if (vesk::current_thread_has_name()) return vesk::current_thread_name();
  if (vesk::is_main_thread()) return "main";
  return "unnamed thread";
}

}  // namespace

WorkPanicReport panic_report(std::string_view label, const std::exception_ptr& payload) {
  return {std::string(label), vesk::exception_text(payload).value_or(std::string(payload_not_text_message)),
          reporting_thread_name()};
}

}  // namespace vesk_ui
