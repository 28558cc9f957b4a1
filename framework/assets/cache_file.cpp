#include "framework/assets/cache_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "framework/base/file_io.h"
#include "framework/base/little_endian.h"
#include "framework/base/utf8.h"

namespace vesk_assets {
namespace {

constexpr std::string_view kCacheFileMagic = "VAC1";
// A corrupt count cannot make a reader reserve more than this many records up front.
constexpr std::size_t kMaxReservedRecords = 1024;

std::uint32_t cache_read_u32(std::span<const std::uint8_t> bytes) {
  return vesk::load_le<std::uint32_t>(bytes);
}

// Unique within the process, so that two jobs writing one digest never share a file; the process
// id keeps other processes over the same folder apart.
std::filesystem::path unique_temporary_path(const std::filesystem::path& folder, const std::string& digest_hex) {
  static std::atomic<std::uint64_t> counter = 0;
  const std::uint64_t number = counter.fetch_add(1, std::memory_order_relaxed);
  return folder / fmt::format("{}.{}.{}.tmp", digest_hex, ::getpid(), number);
}

}  // namespace

std::filesystem::path cache_file_path(const std::filesystem::path& folder, const AssetId& id) {
  return folder / (hex_lower(id.digest) + ".vac");
}

std::vector<std::uint8_t> encode_cache_file(std::span<const Dependency> dependencies,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::string> texts;
  texts.reserve(dependencies.size());
  std::size_t size = 8 + payload.size();
  for (const Dependency& dependency : dependencies) {
    texts.push_back(to_string(dependency.path));
    size += 4 + texts.back().size() + dependency.hash.size();
  }
  // Sized once and filled in place: the whole file is in memory before anything is written.
  std::vector<std::uint8_t> file(size);
  std::size_t at = 0;
  const auto put = [&file, &at](const void* bytes, std::size_t count) {
    if (count > 0) std::memcpy(file.data() + at, bytes, count);
    at += count;
  };
  const auto put_u32 = [&put](std::uint32_t value) {
    std::uint8_t bytes[4];
    vesk::store_le(bytes, value);
    put(bytes, sizeof bytes);
  };
  put(kCacheFileMagic.data(), kCacheFileMagic.size());
  put_u32(static_cast<std::uint32_t>(dependencies.size()));
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    put_u32(static_cast<std::uint32_t>(texts[i].size()));
    put(texts[i].data(), texts[i].size());
    put(dependencies[i].hash.data(), dependencies[i].hash.size());
  }
  put(payload.data(), payload.size());
  return file;
}

std::optional<CacheFileContents> decode_cache_file(std::span<const std::uint8_t> bytes, std::size_t* reserved) {
  if (bytes.size() < 8 || !std::equal(kCacheFileMagic.begin(), kCacheFileMagic.end(), bytes.begin())) return std::nullopt;
  const std::uint32_t count = cache_read_u32(bytes.subspan(4));
  CacheFileContents contents;
  const std::size_t room = std::min<std::size_t>(count, kMaxReservedRecords);
  contents.dependencies.reserve(room);
  if (reserved != nullptr) *reserved = room;
  std::size_t at = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < 4) return std::nullopt;
    const std::uint32_t length = cache_read_u32(bytes.subspan(at));
    at += 4;
    if (bytes.size() - at < length) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data() + at), length);
    if (!vesk::is_valid_utf8(text)) return std::nullopt;
    auto path = AssetPath::parse(text);
    if (!path) return std::nullopt;
    at += length;
    if (bytes.size() - at < 32) return std::nullopt;
    Dependency dependency{std::move(*path), {}};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 32, dependency.hash.begin());
    contents.dependencies.push_back(std::move(dependency));
    at += 32;
  }
  contents.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return contents;
}

std::optional<CacheFileContents> read_cache_file(const std::filesystem::path& folder, const AssetId& id) {
  const auto file = vesk::read_regular_file(cache_file_path(folder, id));
  if (!file) return std::nullopt;
  return decode_cache_file(std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()));
}

void write_cache_file(const std::filesystem::path& folder, const AssetId& id, std::span<const Dependency> dependencies,
                      std::span<const std::uint8_t> payload) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);  // new folders 0777 before the creation mask
  if (error) return;
  const std::vector<std::uint8_t> file = encode_cache_file(dependencies, payload);
  const std::string digest_hex = hex_lower(id.digest);
  const std::filesystem::path temporary = unique_temporary_path(folder, digest_hex);
  // O_EXCL: an existing file of that name (left by an earlier process with the same id) is never
  // written into; this write is dropped instead.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;
  const int written = vesk::write_all(fd, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  const int closed = ::close(fd);
  if (written != 0 || closed != 0) {
    // Only this writer knows the name: nobody else would ever finish or remove it.
    ::unlink(temporary.c_str());
    return;
  }
  // A failed rename leaves the complete temporary file where it is.
  std::filesystem::rename(temporary, cache_file_path(folder, id), error);
}

}  // namespace vesk_assets
