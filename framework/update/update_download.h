#pragma once
// The download (worker command 1): fetches the offered artifact, checks it, rebuilds the release
// in <updates_dir>/staged (or stores the installer file there) and records it as the staged
// update. A delta that does not fit the installed files is replaced by the full package.
#include <string_view>

#include "framework/update/fetcher.h"

namespace vesk_update {

// The folder inside the updates folder that holds the staged releases.
inline constexpr std::string_view staging_folder_name = "staged";

// Ends in Ready or a reported error; does nothing without an offer.
void download_offer(const UpdateWorker& worker);

}  // namespace vesk_update
