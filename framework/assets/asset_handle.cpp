#include "framework/assets/asset_handle.h"

#include <memory>

namespace vesk_assets {
namespace {

void release_weak_count(handle_detail::HandleRecord* record) noexcept {
  if (record->weak.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const std::unique_ptr<handle_detail::HandleRecord> owned(record);
  }
}

}  // namespace

AssetHandle AssetHandle::new_strong(std::uint32_t index, std::uint32_t generation, vesk::TypeIdentity type,
                                    std::string_view type_name, vesk::Sender<DropNotice> drops) {
  auto record = std::make_unique<handle_detail::HandleRecord>();
  record->drops = std::move(drops);
  record->type_name = type_name;
  record->index = index;
  record->generation = generation;
  record->type = type;
  return AssetHandle(record.release());
}

AssetHandle::AssetHandle(const AssetHandle& other) noexcept : record_(other.record_) {
  record_->strong.fetch_add(1, std::memory_order_relaxed);
}

void AssetHandle::release() noexcept {
  if (record_ == nullptr) return;
  handle_detail::HandleRecord* record = std::exchange(record_, nullptr);
  if (record->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The strong references' shared weak count keeps the memory (and the sender) until this returns.
  // A send to a server that is gone fails, and that is fine: its table went with it.
  (void)record->drops.send(DropNotice{record->index, record->generation});
  release_weak_count(record);
}

WeakAssetHandle AssetHandle::downgrade() const {
  record_->weak.fetch_add(1, std::memory_order_relaxed);
  return WeakAssetHandle(record_);
}

WeakAssetHandle::WeakAssetHandle(const WeakAssetHandle& other) noexcept : record_(other.record_) {
  if (record_ != nullptr) record_->weak.fetch_add(1, std::memory_order_relaxed);
}

void WeakAssetHandle::reset() noexcept {
  if (record_ == nullptr) return;
  release_weak_count(std::exchange(record_, nullptr));
}

std::optional<AssetHandle> WeakAssetHandle::upgrade() const {
  if (record_ == nullptr) return std::nullopt;
  std::uint32_t strong = record_->strong.load(std::memory_order_relaxed);
  while (strong != 0) {
    if (record_->strong.compare_exchange_weak(strong, strong + 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
      return AssetHandle(record_);
    }
  }
  return std::nullopt;
}

std::optional<AssetHandle> WeakAssetHandle::revive() const {
  if (record_ == nullptr) return std::nullopt;
  // From zero the strong references start again, and with them their shared weak count; the
  // release that reached zero drops the old one on its own.
  if (record_->strong.fetch_add(1, std::memory_order_acq_rel) == 0) {
    record_->weak.fetch_add(1, std::memory_order_relaxed);
  }
  return AssetHandle(record_);
}

}  // namespace vesk_assets
