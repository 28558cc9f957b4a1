#pragma once
// The parent and child relations of a surface build's nodes, held flat: a build numbers every node
// and adds an edge for each, so a node-based map of node-based sets would allocate about three
// times per node of every tree it numbers. Ids are kept in ascending order, and the tree's own
// numbering appends each one at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vesk_ui {

// An ordered set of node ids. Every node but a root has one parent, so the set of a node's parents,
// the one set each node has, holds its id without an allocation.
class DependencyIds {
 public:
  using value_type = std::uint64_t;
  using const_iterator = const std::uint64_t*;
  using iterator = const_iterator;

  DependencyIds() = default;
  explicit DependencyIds(std::uint64_t id) : single_(id), size_(1) {}
  DependencyIds(std::initializer_list<std::uint64_t> ids) {
    for (const std::uint64_t id : ids) insert(id);
  }

  const_iterator begin() const { return size_ <= 1 ? &single_ : many_.data(); }
  const_iterator end() const { return begin() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool contains(std::uint64_t id) const { return std::binary_search(begin(), end(), id); }

  // Room for `count` ids, so that a parent's children go in with one allocation.
  void reserve(std::size_t count) {
    if (count > 1) many_.reserve(count);
  }
  // False when the id is there already.
  bool insert(std::uint64_t id) {
    if (size_ == 0) {
      single_ = id;
      size_ = 1;
      return true;
    }
    if (size_ == 1) {
      if (single_ == id) return false;
      many_.clear();
      if (single_ < id) {
        many_.push_back(single_);
        many_.push_back(id);
      } else {
        many_.push_back(id);
        many_.push_back(single_);
      }
      size_ = 2;
      return true;
    }
    // Most ids come in ascending order: the end first.
    const auto at = many_.back() < id ? many_.end() : std::lower_bound(many_.begin(), many_.end(), id);
    if (at != many_.end() && *at == id) return false;
    many_.insert(at, id);
    ++size_;
    return true;
  }

  friend bool operator==(const DependencyIds& a, const DependencyIds& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const DependencyIds& a, const std::set<std::uint64_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::uint64_t single_ = 0;
  // Every id once there are two or more.
  std::vector<std::uint64_t> many_;
  std::size_t size_ = 0;
};

// Ids to sets of ids, as a sorted list of entries: read like an ordered map.
class DependencyMap {
 public:
  using key_type = std::uint64_t;
  using mapped_type = DependencyIds;
  using value_type = std::pair<std::uint64_t, DependencyIds>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = std::vector<value_type>::iterator;
  using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_reverse_iterator rbegin() const { return entries_.rbegin(); }
  const_reverse_iterator rend() const { return entries_.rend(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t count) { entries_.reserve(count); }

  const_iterator find(std::uint64_t key) const {
    const auto at = lower(key);
    return at != entries_.end() && at->first == key ? at : entries_.end();
  }
  bool contains(std::uint64_t key) const { return find(key) != entries_.end(); }
  // The set of `key`; throws std::out_of_range for a key not held, as std::map's `at` does.
  const DependencyIds& at(std::uint64_t key) const {
    const auto found = find(key);
    if (found == entries_.end()) throw std::out_of_range("DependencyMap::at");
    return found->second;
  }
  // The set of `key`, made empty when the key is new.
  DependencyIds& operator[](std::uint64_t key) {
    const auto at = lower(key);
    if (at != entries_.end() && at->first == key) return entries_[static_cast<std::size_t>(at - entries_.begin())].second;
    return entries_.emplace(at, key, DependencyIds{})->second;
  }
  // A new key above every key held, with its set.
  DependencyIds& append(std::uint64_t key, DependencyIds ids) { return entries_.emplace_back(key, std::move(ids)).second; }

  friend bool operator==(const DependencyMap& a, const DependencyMap& b) { return a.entries_ == b.entries_; }

 private:
  const_iterator lower(std::uint64_t key) const {
    // Most keys come in ascending order: the end first.
    if (entries_.empty() || entries_.back().first < key) return entries_.end();
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& entry, std::uint64_t k) { return entry.first < k; });
  }
  std::vector<value_type> entries_;
};

// Parent and child relations of the nodes of one build, by pre-order id from 1.
struct LayoutDependencyGraph {
  DependencyMap dependents;    // parent -> children
  DependencyMap dependencies;  // child -> parents
};

}  // namespace vesk_ui
