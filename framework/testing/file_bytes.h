#pragma once
// Whole files read and written by tests, byte for byte: setting up a file a test starts from and
// reading back what the code under test left. Not atomic; test setup only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vesk_testing {

// Everything in the file at `path`; empty when it cannot be read.
// One read of the whole size: a character-by-character read takes minutes for a program of a
// gigabyte or more, as an unoptimised sanitizer build of ours is.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return std::string(std::istreambuf_iterator<char>(in.seekg(0)), {});
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Makes `bytes` the whole file at `path`, creating its folder first.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vesk_testing
