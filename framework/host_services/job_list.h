#pragma once
// Reading a port's pending jobs back from the JSON array they were written as. The list reads
// whole or not at all: one bad element drops the batch, and none of its jobs is performed.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "framework/host_services/jobs.h"
#include "framework/identity/device_identity.h"
#include "framework/json/json.h"

namespace vesk_host_services {

// The one diagnostic of an unreadable list: its length and where the reader stopped, never the
// text itself, since fetch jobs carry headers and bodies that can hold credentials:
// "unreadable service ops (<n> bytes): <syntax|data> error at line <l> column <c>".
std::string unreadable_ops_message(std::string_view text, const vesk_json::JsonError& error);

// The jobs of `text`, or an empty list after one line ("vesk: " and the message above) on
// standard error.
template <class Job>
std::vector<Job> read_job_list(std::string_view text, const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr) {
  auto jobs = vesk_json::record_from_text<std::vector<Job>>(text);
  if (jobs) return std::move(*jobs);
  warn(unreadable_ops_message(text, jobs.error()));
  return {};
}

// The share and fetch queues' readers; they take the text they read and release it.
std::vector<ShareJob> read_share_jobs(std::string text);
std::vector<FetchJob> read_fetch_jobs(std::string text);

// The host's own writing of its share and fetch queues: compact, fields in declaration order,
// absent texts as null.
std::string write_share_jobs(const std::vector<ShareJob>& jobs);
std::string write_fetch_jobs(const std::vector<FetchJob>& jobs);

}  // namespace vesk_host_services
