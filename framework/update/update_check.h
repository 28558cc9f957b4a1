#pragma once
// The check (worker command 0): whether the signed feed holds a release newer than the installed
// one for this platform, which artifact fits (a delta from the installed version, else the full
// package), and offering it.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/update/feed.h"
#include "framework/update/fetcher.h"
#include "framework/update/update_state_files.h"

namespace vesk_update {

// The platform this build installs: "<os>-<arch>".
inline constexpr std::string_view platform_key = "linux-x86_64";

// The key a feed uses for a release that serves every architecture of the system: the part of
// platform_key before its first "-", then "-universal".
std::string universal_platform_key();

// The feed's release for this platform: platform_key, or only when that key is missing the
// universal one; nothing when neither is there.
const PlatformRelease* find_platform_release(const Feed& feed);

// What the application shows about the feed's release, downloading `size` bytes.
UpdateInfo make_update_info(const Feed& feed, std::uint64_t size);

// Loads the feed and ends in UpToDate, Ready (that version is staged), Available (an offer, with
// the download queued when automatic downloads are on) or a reported error.
void run_update_check(const UpdateWorker& worker);

}  // namespace vesk_update
