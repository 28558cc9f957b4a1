/*
 * Holds the process-wide asset source behind a mutex; readers get their own shared pointer, so
 * replacing the source does not destroy one still in use.
 */
#include "framework/app/paint_images/paint_image_assets.h"

#include <mutex>

namespace vesk_app {
namespace {

std::mutex& source_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold source_mutex while they use this reference.
std::shared_ptr<PaintImageAssets>& source_slot() {
  static std::shared_ptr<PaintImageAssets> source;
  return source;
}

}  // namespace

std::shared_ptr<PaintImageAssets> global_paint_image_assets() {
  std::lock_guard lock(source_mutex());
  return source_slot();
}

void install_paint_image_assets(std::shared_ptr<PaintImageAssets> assets) {
  std::lock_guard lock(source_mutex());
  source_slot() = std::move(assets);
}

}  // namespace vesk_app
