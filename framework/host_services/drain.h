#pragma once
// The per-frame services drain of one window: performs every request hosted UI code queued in
// the resource the way this desktop host can (what it does not offer is refused with a fixed
// text), turns the asynchronous results that reached the window's inbox into typed results, and
// reports refused or malformed results as "vesk: " lines on standard error.
//
// Every step takes its whole list, so a request posted in frame N is answered in the results at
// frame N+1 at the latest; what a step pushes into the inbox is read by the next drain.
#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "framework/host_services/device_id_store.h"
#include "framework/host_services/fallbacks.h"
#include "framework/host_services/host_fed_services.h"
#include "framework/identity/device_identity.h"
#include "framework/net/blocking_fetch.h"

namespace vesk_host_services {

inline constexpr std::string_view kCannotNavigate = "this host cannot navigate its current context";
inline constexpr std::string_view kNoInAppReview = "this host has no in-app review";
inline constexpr std::string_view kNoDownloadSurface = "this host has no download surface";
inline constexpr std::string_view kNoConsentForm =
    "this host has no consent form; show one and record the answer with ConsentPort::record";
inline constexpr std::string_view kEmbedNotDelivered = "a message to the embedding page was not delivered";
// Spacing below which a pending identity attempt counts as due.
inline constexpr double kIdentityDueWithin = 0x1p-52;

// What the drain reaches outside the process through; tests replace them.
struct DrainHooks {
  std::function<std::expected<DeviceIdentity, std::string>(std::string_view application_id)> establish_identity =
      [](std::string_view application_id) { return establish_device_identity(application_id); };
  std::function<std::expected<void, std::string>(std::string_view url)> open_link = [](std::string_view url) {
    return vesk_host_services::open_link(url);
  };
  vesk_identity::WarningSink warn = vesk_identity::warn_on_stderr;
  std::chrono::milliseconds fetch_time_limit = vesk_net::kFetchTimeLimit;
};

void drain_host_services(HostServicesDriver& driver, HostFedServices& services, std::string_view application_id,
                         double frame_seconds, const DrainHooks& hooks = {});

}  // namespace vesk_host_services
