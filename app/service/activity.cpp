#include "app/service/activity.h"

namespace murmel_app {

// Keeps the counter alive, so a token may outlive the service that took it.
class ActivityCounter::Token final : public ActivityToken {
 public:
  explicit Token(std::shared_ptr<ActivityCounter> counter) : counter_(std::move(counter)) { counter_->live_.fetch_add(1); }
  ~Token() override { counter_->live_.fetch_sub(1); }

 private:
  std::shared_ptr<ActivityCounter> counter_;
};

std::unique_ptr<ActivityToken> ActivityCounter::begin_activity() { return std::make_unique<Token>(shared_from_this()); }

}  // namespace murmel_app
