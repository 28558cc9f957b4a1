#pragma once
// Stand-ins for the asset server's tests: a source over files held in memory that can post change
// notices, and a note importer whose every call is counted and whose behaviour a test can replace.
#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/asset_server.h"
#include "framework/assets/import_context.h"
#include "framework/assets/loader.h"
#include "framework/assets/server_builder.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::server_testing {

// What the note importer makes: the file's text, each file it "uses" appended after a "|", then
// the settings' suffix.
struct Note {
  std::string text;
};
// Another asset type, for reads of the wrong type.
struct Tone {
  int pitch = 0;
};
struct NoteSettings {
  std::string suffix;
};

}  // namespace vesk_assets::server_testing

template <>
struct vesk::TypeName<vesk_assets::server_testing::Note> : vesk::NamedAs<"vesk_assets::server_testing::Note"> {};
template <>
struct vesk::TypeName<vesk_assets::server_testing::Tone> : vesk::NamedAs<"vesk_assets::server_testing::Tone"> {};
template <>
struct vesk::TypeName<vesk_assets::server_testing::NoteSettings>
    : vesk::NamedAs<"vesk_assets::server_testing::NoteSettings"> {};

namespace vesk_assets::server_testing {

inline std::string text_of_bytes(const AssetBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Files by path text; reads and change notices from any thread.
class MemorySource final : public AssetSource {
 public:
  std::expected<AssetBytes, SourceError> read(std::string_view path) const override {
    const std::lock_guard lock(mutex_);
    ++reads_;
    const auto found = files_.find(std::string(path));
    if (found == files_.end()) return std::unexpected(SourceError{SourceError::NotFound{std::string(path)}});
    return AssetBytes::shared(std::make_shared<const std::string>(found->second));
  }
  void update() override { ++updates; }
  std::expected<void, SourceError> watch(vesk::Sender<AssetPath> changes, std::shared_ptr<const std::string>) override {
    const std::lock_guard lock(mutex_);
    watchers_.push_back(std::move(changes));
    return {};
  }

  void put(const std::string& path, std::string bytes) {
    const std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
  }
  // Posts the change on every sender it was given.
  void announce(std::string_view path) {
    const std::lock_guard lock(mutex_);
    for (auto& watcher : watchers_) watcher.send(*AssetPath::parse(path));
  }
  std::size_t watcher_count() const {
    const std::lock_guard lock(mutex_);
    return watchers_.size();
  }
  int reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
  }
  std::atomic<int> updates = 0;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<vesk::Sender<AssetPath>> watchers_;
  mutable int reads_ = 0;
};

using NoteImportBody =
    std::function<std::expected<SharedValue, SharedImporterError>(const AssetBytes&, const NoteSettings&, ImportContext&)>;

// The default import: a file "uses <reference>" appends the referenced file's text.
inline std::expected<SharedValue, SharedImporterError> import_note(const AssetBytes& bytes,
                                                                   const NoteSettings& settings,
                                                                   ImportContext& context) {
  std::string text = text_of_bytes(bytes);
  constexpr std::string_view kUses = "uses ";
  if (std::string_view(text).starts_with(kUses)) {
    auto used = context.read_dependency(std::string_view(text).substr(kUses.size()));
    text += "|" + (used ? text_of_bytes(*used) : used.error());
  }
  return SharedValue::of(Note{text + settings.suffix});
}

// Counts every call; a test swaps the body or turns packing off.
struct NoteProbe {
  std::atomic<int> imports = 0;
  std::atomic<int> packs = 0;
  std::atomic<int> unpacks = 0;
  NoteImportBody body = import_note;  // replaced only while no job runs
  bool packs_results = true;
};

class NoteImporter final : public ErasedImporter {
 public:
  static constexpr std::string_view kName = "test.note";
  using Settings = NoteSettings;
  static std::optional<std::string> settings_json(const NoteSettings& settings) {
    return fmt::format("{{\"suffix\":{}}}", vesk_text::quoted_text(settings.suffix));
  }

  explicit NoteImporter(std::shared_ptr<NoteProbe> probe) : probe_(std::move(probe)) {}

  ImporterSettings default_settings() const override {
    return {SharedValue::of(NoteSettings{}), *settings_json(NoteSettings{})};
  }
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override {
    ++probe_->imports;
    return probe_->body(bytes, *settings.as<NoteSettings>(), context);
  }
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override {
    ++probe_->packs;
    if (!probe_->packs_results) return std::nullopt;
    const auto note = asset.as<Note>();
    return std::vector<std::uint8_t>(note->text.begin(), note->text.end());
  }
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override {
    ++probe_->unpacks;
    return SharedValue::of(Note{std::string(payload.begin(), payload.end())});
  }

 private:
  std::shared_ptr<NoteProbe> probe_;
};

// A second key, for registrations beside the first.
class OtherNoteImporter {
 public:
  static constexpr std::string_view kName = "test.other";
  using Settings = NoteSettings;
  static std::optional<std::string> settings_json(const NoteSettings& settings) {
    return NoteImporter::settings_json(settings);
  }
};
// A key nobody registers.
class MissingImporter {
 public:
  static constexpr std::string_view kName = "test.missing";
  using Settings = NoteSettings;
  static std::optional<std::string> settings_json(const NoteSettings&) { return "{}"; }
};

}  // namespace vesk_assets::server_testing

template <>
struct vesk::TypeName<vesk_assets::server_testing::NoteImporter>
    : vesk::NamedAs<"vesk_assets::server_testing::NoteImporter"> {};
template <>
struct vesk::TypeName<vesk_assets::server_testing::OtherNoteImporter>
    : vesk::NamedAs<"vesk_assets::server_testing::OtherNoteImporter"> {};
template <>
struct vesk::TypeName<vesk_assets::server_testing::MissingImporter>
    : vesk::NamedAs<"vesk_assets::server_testing::MissingImporter"> {};

namespace vesk_assets::server_testing {

// A note importer entry: `name` over `extensions`, producing Notes unless told otherwise.
inline ImporterEntry note_entry(std::shared_ptr<NoteProbe> probe, std::string_view name = NoteImporter::kName,
                                std::vector<std::string_view> extensions = {"note"},
                                vesk::TypeIdentity asset_type = vesk::type_identity<Note>(), std::uint32_t version = 1) {
  return ImporterEntry{name, std::move(extensions), std::make_unique<NoteImporter>(std::move(probe)), asset_type,
                       version};
}

// The note's text, or "<none>".
inline std::string note_text(const AssetServer& server, const AssetHandle& handle) {
  const auto note = server.get<Note>(handle);
  return note ? note->text : "<none>";
}

// The slot's error text, or what its status is instead.
inline std::string status_text(const AssetServer& server, const AssetHandle& handle) {
  const auto status = server.status(handle);
  if (!status) return "<invalid>";
  if (std::holds_alternative<SlotLoading>(*status)) return "<loading>";
  if (std::holds_alternative<SlotLoaded>(*status)) return "<loaded>";
  return to_string(*std::get<SlotFailed>(*status).error);
}

// How many jobs wait in an inline server's queue.
inline std::size_t queued_jobs(const AssetServer& server) {
  auto& queue = std::get<InlineQueue>(server.shared().jobs.queue);
  const std::lock_guard lock(queue.mutex);
  return queue.jobs.size();
}

inline std::vector<AssetEventKind> event_kinds(const AssetServer& server) {
  std::vector<AssetEventKind> kinds;
  for (const AssetEvent& event : server.take_events()) kinds.push_back(event.kind);
  return kinds;
}

}  // namespace vesk_assets::server_testing
