#pragma once
// Where installed font families come from: the system's font database lists family names and
// loads a family as face handles. The layout engine's family resolution asks it only on a miss of
// its own cache. Implementations: an in-memory one for tests (it counts its calls) and the
// fontconfig one in vesk_text_fontconfig.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_text {

// One face of a family: a font file with a face index, or font data already in memory.
struct FontFaceHandle {
  std::string path;
  std::uint32_t index = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> data;  // used instead of the path when set
  bool operator==(const FontFaceHandle&) const = default;
};

class FontFamilyProvider {
 public:
  virtual ~FontFamilyProvider() = default;
  // Every family name the system reports, each once, in byte order.
  virtual std::vector<std::string> family_names() = 0;
  // The faces of the family of exactly this name, in the system's order; none when unknown.
  virtual std::vector<FontFaceHandle> load_family(std::string_view name) = 0;
};

// A fixed set of families held in memory; counts how often it is asked.
class InMemoryFontFamilyProvider final : public FontFamilyProvider {
 public:
  void add_family(std::string name, std::vector<FontFaceHandle> faces);

  std::vector<std::string> family_names() override;
  std::vector<FontFaceHandle> load_family(std::string_view name) override;

  std::size_t list_calls() const { return list_calls_.load(); }
  std::size_t load_calls() const { return load_calls_.load(); }
  // The names asked of load_family, in call order.
  std::vector<std::string> loaded_names() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<FontFaceHandle>, std::less<>> families_;
  std::vector<std::string> loaded_names_;
  std::atomic<std::size_t> list_calls_{0};
  std::atomic<std::size_t> load_calls_{0};
};

}  // namespace vesk_text
