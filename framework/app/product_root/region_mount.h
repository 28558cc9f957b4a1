#pragma once
// Mounting a region: its output is built under an Owner reserved for it, the Runtime Views and
// runtime children inside the output are mounted, nested regions are mounted recursively and
// placed into it, and the result is the output element with the region records of the region
// and of every region nested in it. Failures are returned as text, after undoing what the call
// made; the caller reports them once through the process-wide register.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/element/element.h"
#include "framework/ui/owner_arena.h"

namespace vesk_app {

// What a region mount builds from: the region's name, its factory and the setup context captured
// at its setup, the shared region record, the Owner it was authored under (when it has one of its
// own) and the scope that keeps alive what producing the output created.
struct RegionSource {
  std::string name;
  std::shared_ptr<vesk_ui::ContentProducer> factory;
  vesk_ui::ContextFrame setup_context;
  std::shared_ptr<vesk_ui::Region> region;
  std::optional<vesk_ui::OwnerId> own_owner;
  std::shared_ptr<vesk_ui::ReactiveOwner> content_scope;
};

// The source of a region the projection found; its initial output is taken out of the record.
RegionSource region_source_of(vesk_ui::RegionRecord& record);

struct MountedRegion {
  vesk_ui::Element output;
  // This region's record first, then those of nested regions in order.
  std::vector<RegionOutput> outputs;
};

std::expected<MountedRegion, std::string> mount_region(ProductRoot& root, const RegionSource& source,
                                                       vesk_ui::Element initial_output,
                                                       const std::vector<std::uint64_t>& path,
                                                       vesk_ui::OwnerId parent);

// A new Owner named `name` under `parent`; the parent's lookup error when it does not resolve.
std::expected<vesk_ui::OwnerId, vesk_ui::ArenaError> reserve_region_owner(vesk_ui::OwnerArena& arena,
                                                                         std::string name, vesk_ui::OwnerId parent);

// Prints "error: vesk: reactive region `{}` failed to commit and kept its previous output: {}"
// unless this process printed that exact pair before; true when it printed.
bool report_region_failure(std::string_view name, std::string_view message);

// Last first: each output's runtime child Owners and Runtime Views, then each region Owner with
// its subtree. The list is empty afterwards.
void unmount_region_outputs(ProductRoot& root, std::vector<RegionOutput>& outputs);
// The Owner half of that: last first, each record's runtime child Owners and its own subtree.
void dispose_region_records(ProductRoot& root, std::vector<RegionOutput>& outputs);

// The indices of the first path, then those of the second.
std::vector<std::uint64_t> join_region_path(const std::vector<std::uint64_t>& first,
                                            const std::vector<std::uint64_t>& second);

// Whether `path` lies at or below `prefix` in the tree.
bool region_path_starts_with(std::span<const std::uint64_t> path, std::span<const std::uint64_t> prefix);

// The environment revision the host binds Runtime Views with: at least 1.
std::uint64_t binding_revision(const ProductRoot& root);

}  // namespace vesk_app
