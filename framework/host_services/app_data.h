#pragma once
// Where a hosted application keeps its app data: the anchor (VESK_APP_FILES_DIR, else this
// desktop's data home), then "vesk", then the application id, created one component at a time and
// checked after each step to stay inside the anchor, so a symbolic link cannot lead the files out.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace vesk_host_services {

struct StorageError {
  struct Io {
    std::string text;  // the system's error text, or one of the two texts below
    bool operator==(const Io&) const = default;
  };
  struct Invalid {
    std::string_view subject;  // "storage id"
    std::string value;
    bool operator==(const Invalid&) const = default;
  };
  struct NoHome {
    bool operator==(const NoHome&) const = default;
  };
  using Kind = std::variant<Io, Invalid, NoHome>;
  Kind kind;
  bool operator==(const StorageError&) const = default;
};

inline constexpr std::string_view kAnchorNotADirectory = "app-data anchor is not a directory";
inline constexpr std::string_view kOutsideAnchor = "app-data path must remain inside its absolute host anchor";

// "storage: IO: <text>", "storage: invalid storage id `<segment>`",
// "storage: HOME is not set; configure the host app-data location".
std::string to_string(const StorageError& error);

// The variables the location depends on, captured once so tests can give any values.
struct AppDataEnvironment {
  std::optional<std::string> app_files_dir;  // VESK_APP_FILES_DIR
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  static AppDataEnvironment from_process();
};

// The canonical app-data directory of `application_id`, created when missing.
std::expected<std::filesystem::path, StorageError> locate_app_data_dir(std::string_view application_id,
                                                                       const AppDataEnvironment& env);

}  // namespace vesk_host_services

template <>
struct fmt::formatter<vesk_host_services::StorageError> : fmt::formatter<std::string_view> {
  auto format(const vesk_host_services::StorageError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_host_services::to_string(e), ctx);
  }
};
