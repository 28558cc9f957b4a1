/*
 * Compares and merges access records: two records conflict when one writes a key that the other
 * reads or writes, while shared reads do not conflict.
 */
#include "framework/ecs/access.h"

namespace vesk_ecs {
namespace {

// A linear merge of two sorted sets, stopping at the first common key.
bool intersects(const AccessSet& a, const AccessSet& b) {
  auto left = a.begin();
  auto right = b.begin();
  while (left != a.end() && right != b.end()) {
    // The smaller key cannot appear later in the other sorted set, so its side advances; keys that
    // are not less either way are equal.
    if (*left < *right) {
      ++left;
    } else if (*right < *left) {
      ++right;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

bool Access::compatible(const Access& a, const Access& b) {
  return !intersects(a.writes, b.writes) && !intersects(a.writes, b.reads) && !intersects(a.reads, b.writes);
}

void Access::merge(Access& target, const Access& source) {
  target.reads.insert(source.reads.begin(), source.reads.end());
  target.writes.insert(source.writes.begin(), source.writes.end());
}

bool Access::contains(const AccessSet& keys, const AccessKey& key) { return keys.contains(key); }

}  // namespace vesk_ecs
