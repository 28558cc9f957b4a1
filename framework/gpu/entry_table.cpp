/*
 * Loads the GPU library at run time and fills a table of function pointers from it, or wraps an
 * open library with a substitute table.
 */
#include "framework/gpu/entry_table.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vesk_gpu {

// Pointers looked up through dl_ must not be called after this.
Library::~Library() {
  if (dl_ != nullptr) ::dlclose(dl_);
}

std::expected<std::shared_ptr<const Library>, std::string> Library::open(const std::filesystem::path& path) {
  std::shared_ptr<Library> library(new Library());
  library->path_ = path;
  library->dl_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->dl_ == nullptr) {
    // dlerror may return null, which must not reach the string concatenation.
    const char* why = ::dlerror();
    return std::unexpected("gpu: cannot open " + path.string() + ": " + (why != nullptr ? why : "unknown error"));
  }
// One missing symbol fails the whole open, and the returning shared_ptr closes the handle.
#define VESK_GPU_LOOKUP(member, symbol, result, ...)                                                   \
  library->table_.member = reinterpret_cast<result (*)(__VA_ARGS__)>(::dlsym(library->dl_, #symbol)); \
  if (library->table_.member == nullptr) {                                                            \
    return std::unexpected("gpu: " + path.string() + " has no symbol " #symbol);                      \
  }
  VESK_GPU_ENTRIES(VESK_GPU_LOOKUP)
#undef VESK_GPU_LOOKUP
  return library;
}

std::shared_ptr<const Library> Library::with_table(std::shared_ptr<const Library> real, const EntryTable& table) {
  std::shared_ptr<Library> library(new Library());
  // Read before real is moved from; real must not be null. Holding it keeps the wrapped library
  // loaded.
  library->path_ = real->path_;
  library->real_ = std::move(real);
  library->table_ = table;
  return library;
}

std::filesystem::path default_library_path() {
  // An empty variable counts as unset.
  if (const char* path = std::getenv("VESK_GPU_LIBRARY"); path != nullptr && *path != '\0') return path;
  return VESK_GPU_DEFAULT_LIBRARY;
}

}  // namespace vesk_gpu
