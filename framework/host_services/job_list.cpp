#include "framework/host_services/job_list.h"

#include <fmt/format.h>

namespace vesk_host_services {

std::string unreadable_ops_message(std::string_view text, const vesk_json::JsonError& error) {
  const std::string_view kind = error.kind == vesk_json::JsonErrorKind::syntax ? "syntax" : "data";
  std::string message = fmt::format("unreadable service ops ({} bytes): {} error", text.size(), kind);
  if (error.position) message += fmt::format(" at line {} column {}", error.position->line, error.position->column);
  return message;
}

std::vector<ShareJob> read_share_jobs(std::string text) {
  const std::string owned = std::move(text);
  return read_job_list<ShareJob>(owned);
}

std::vector<FetchJob> read_fetch_jobs(std::string text) {
  const std::string owned = std::move(text);
  return read_job_list<FetchJob>(owned);
}

std::string write_share_jobs(const std::vector<ShareJob>& jobs) { return vesk_json::write_compact(jobs); }

std::string write_fetch_jobs(const std::vector<FetchJob>& jobs) { return vesk_json::write_compact(jobs); }

}  // namespace vesk_host_services
