#pragma once
// Plain POSIX file steps with the retries every caller needs. Results are 0 or an errno value.
#include <string_view>

namespace vesk {

// Full sync of an open file or folder: fsync, repeated while it is interrupted.
int full_sync(int fd);

// Writes all of `bytes`, continuing after short writes and interruptions.
int write_all(int fd, std::string_view bytes);

}  // namespace vesk
