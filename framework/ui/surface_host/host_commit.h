#pragma once
// The host adapters of a view surface: one per surface, chosen by the kind of host it is committed
// to (a paint host, a document host, a GPU host or a terminal host). Each turns a surface delta into
// a commit report, the routes to run and a status text; those texts are what the host's logs see.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_utilities.h"

namespace vesk_ui {

// What changed on a surface since its last commit. The kinds are small codes; the adapters only
// test kinds 1 to 6.
struct SurfaceDelta {
  std::uint64_t change_count = 0;
  CodeSet change_kinds;
  bool structure_changed = false;
  bool property_only = false;
};

// What the host the surface is committed to can take.
struct HostCapabilities {
  bool paint = false;
  bool document = false;
  bool gpu = false;
  bool terminal = false;
};

enum class CommitRoute : std::uint8_t { Document = 0, Paint = 1, Gpu = 2, Terminal = 3, Unsupported = 4 };

struct HostCommitReport {
  std::vector<std::uint8_t> routes;  // CommitRoute values
  std::string status;
  std::optional<std::string> reason;  // why the host cannot take the surface
  std::uint32_t change_count = 0;     // held at the largest u32
  std::uint8_t property_only = 0;
  std::uint8_t structure_changed = 0;
  bool operator==(const HostCommitReport&) const = default;
};

// One adapter and its state: the last status it reported and how many commits it has made (held
// at the largest u32).
class SurfaceHostAdapter {
 public:
  virtual ~SurfaceHostAdapter() = default;

  HostCommitReport commit(const SurfaceDelta& delta, const HostCapabilities& host);

  const std::string& last_status() const { return last_status_; }
  std::uint32_t commit_count() const { return commits_; }
  // Four billion commits are out of reach of a test; it starts the counter near its end instead.
  void set_commit_count_for_testing(std::uint32_t commits) { commits_ = commits; }

 protected:
  struct Refusal {
    const char* status;
    const char* reason;
  };
  // Whether the host has what this adapter commits through.
  virtual bool takes(const HostCapabilities& host) const = 0;
  virtual Refusal refusal() const = 0;
  // Routes and status of a non-empty delta the host can take.
  virtual void route(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) const = 0;

 private:
  std::string last_status_;
  std::uint32_t commits_ = 0;
};

enum class SurfaceHostKind : std::uint8_t { Paint, Document, Gpu, Terminal };

std::unique_ptr<SurfaceHostAdapter> make_surface_host_adapter(SurfaceHostKind kind);

}  // namespace vesk_ui
