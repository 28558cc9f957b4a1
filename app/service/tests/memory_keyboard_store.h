#pragma once
// A keyboard store in memory: the client's requests a test queues, every record the service writes.
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/service/keyboard_session.h"

namespace murmel_app::testing {

class MemoryKeyboardStore final : public KeyboardStore {
 public:
  std::vector<KeyboardRequest> requests;               // the client's, taken by the next read
  std::vector<std::optional<KeyboardRecord>> written;  // every record written, in order
  bool refuse = false;

  std::vector<KeyboardRequest> take_requests() override { return std::exchange(requests, {}); }
  std::expected<void, std::string> write_record(const std::optional<KeyboardRecord>& record) override {
    if (refuse) return std::unexpected(std::string("the store is full"));
    written.push_back(record);
    return {};
  }
  std::optional<KeyboardRecord> last() const { return written.empty() ? std::nullopt : written.back(); }
};

}  // namespace murmel_app::testing
