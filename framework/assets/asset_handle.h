#pragma once
// The reference-counted handle callers hold for an asset slot. Its counts are our own rather than
// std::shared_ptr's: the server must be able to make a strong reference again from its weak link
// after the last strong one went (a repeated load racing the release), which std::weak_ptr cannot.
// The last release never touches the slot table; it posts a DropNotice that the next holder of the
// state lock acts on.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/base/channel.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

struct DropNotice {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
};

namespace handle_detail {

struct HandleRecord {
  std::atomic<std::uint32_t> strong{1};
  // One for all strong references together, plus one per weak link; the memory goes at zero.
  std::atomic<std::uint32_t> weak{1};
  // Kept until the memory goes, not dropped at the last release: a handle revived from its link
  // must be able to post again when it falls to zero a second time.
  vesk::Sender<DropNotice> drops;
  std::string_view type_name;
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  vesk::TypeIdentity type;
};

}  // namespace handle_detail

class WeakAssetHandle;

class AssetHandle {
 public:
  // A record with one strong and one weak count.
  static AssetHandle new_strong(std::uint32_t index, std::uint32_t generation, vesk::TypeIdentity type,
                                std::string_view type_name, vesk::Sender<DropNotice> drops);

  AssetHandle(const AssetHandle& other) noexcept;
  AssetHandle(AssetHandle&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  AssetHandle& operator=(AssetHandle other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~AssetHandle() { release(); }

  std::uint32_t index() const { return record_->index; }
  std::uint32_t generation() const { return record_->generation; }
  vesk::TypeIdentity type() const { return record_->type; }
  // The asset type's full name, such as "vesk_assets::atlas::SpriteTable".
  std::string_view type_name() const { return record_->type_name; }
  // Strong references alive right now; another thread may change it at once.
  std::uint32_t strong_count() const { return record_->strong.load(std::memory_order_acquire); }

  WeakAssetHandle downgrade() const;

  // The same record.
  bool operator==(const AssetHandle& other) const { return record_ == other.record_; }

 private:
  friend class WeakAssetHandle;
  explicit AssetHandle(handle_detail::HandleRecord* record) : record_(record) {}
  void release() noexcept;

  handle_detail::HandleRecord* record_;  // one strong count; null only when moved from
};

// The slot's link to its handle. It keeps the record's memory, not the slot.
class WeakAssetHandle {
 public:
  WeakAssetHandle() = default;
  WeakAssetHandle(const WeakAssetHandle& other) noexcept;
  WeakAssetHandle(WeakAssetHandle&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  WeakAssetHandle& operator=(WeakAssetHandle other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~WeakAssetHandle() { reset(); }

  void reset() noexcept;
  bool empty() const { return record_ == nullptr; }
  // Whether some strong reference is alive.
  bool has_strong() const { return record_ != nullptr && record_->strong.load(std::memory_order_acquire) != 0; }

  // A strong reference while one is alive; nothing otherwise (and without a record).
  std::optional<AssetHandle> upgrade() const;
  // A strong reference even after the last one went, bringing the handle back to life. Only the
  // holder of the server's state lock may call it: the clean-up pass, which runs under that lock,
  // then sees the revived handle and keeps the slot.
  std::optional<AssetHandle> revive() const;

 private:
  friend class AssetHandle;
  explicit WeakAssetHandle(handle_detail::HandleRecord* record) : record_(record) {}

  handle_detail::HandleRecord* record_ = nullptr;  // one weak count
};

}  // namespace vesk_assets
