#include "framework/app/world_update/fixed_jobs.h"

#include <iterator>

#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/base/saturating.h"
#include "framework/ecs/world.h"

namespace vesk_app {

namespace {

FixedJobs* stamped_jobs(vesk_ecs::World& world) {
  vesk_ecs::ResourceEntry* entry = world.resource_entry_mut(vesk::type_identity<FixedJobs>());
  if (entry == nullptr) return nullptr;
  entry->changed_tick = world.change_tick();
  return entry->value.get_if<FixedJobs>();
}

// Puts the due jobs not yet run back before the later ones when a job throws, in their order.
class UnrunJobs {
 public:
  UnrunJobs(vesk_ecs::World& world, std::vector<FixedJobs::Pending>& due) : world_(world), due_(due) {}
  UnrunJobs(const UnrunJobs&) = delete;
  UnrunJobs& operator=(const UnrunJobs&) = delete;
  ~UnrunJobs() {
    if (next_ >= due_.size()) return;
    // The world may have lost the resource to a job; then there is nowhere to keep them.
    FixedJobs* jobs = world_.get_resource_mut<FixedJobs>();
    if (jobs == nullptr) return;
    jobs->pending.insert(jobs->pending.begin(), std::make_move_iterator(due_.begin() + static_cast<std::ptrdiff_t>(next_)),
                         std::make_move_iterator(due_.end()));
  }
  void ran_one() { ++next_; }

 private:
  vesk_ecs::World& world_;
  std::vector<FixedJobs::Pending>& due_;
  std::size_t next_ = 0;
};

}  // namespace

void run_fixed_jobs(vesk_ecs::World& world) {
  FixedJobs* jobs = stamped_jobs(world);
  if (jobs == nullptr) return;
  jobs->tick = vesk::add_u64_saturating(jobs->tick, 1);
  const std::uint64_t now = jobs->tick;
  std::erase_if(jobs->results, [&](const auto& entry) { return entry.second.tick < now; });

  std::vector<FixedJobs::Pending> due;
  std::vector<FixedJobs::Pending> later;
  for (FixedJobs::Pending& job : jobs->pending) (job.due_tick <= now ? due : later).push_back(std::move(job));
  jobs->pending = std::move(later);
  if (due.empty()) return;

  UnrunJobs unrun(world, due);
  for (FixedJobs::Pending& job : due) {
    // Step past the job before it runs: one that throws is not run again.
    unrun.ran_one();
    std::any value = job.job(world);
    // A job may replace or remove the resource; look it up again for every result.
    if (FixedJobs* current = world.get_resource_mut<FixedJobs>()) {
      current->results.insert_or_assign(job.key, FixedJobs::Result{std::move(value), job.due_tick});
    }
  }
}

}  // namespace vesk_app
