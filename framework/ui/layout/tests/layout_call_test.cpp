#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/surface_layout.h"
#include "framework/ui/theme/theme.h"

namespace layout_call {

using namespace vesk_ui;

// A call and the key it makes must find each other's entries: a probe that compared or hashed
// otherwise would miss entries the pass stored (each call laid out anew) or find another call's.
TEST(LayoutCall, FindsExactlyTheEntriesOfTheKeyItMakes) {
  const Element element = Element::with_name("a");
  const Element other_element = Element::with_name("b");
  Style style;
  style.set_width(20.0f);
  // Equal values, another list (writes alike would share one): styles compare by identity.
  Style other_style = style;
  Style::make_mut(other_style);
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const ThemeHandle other_theme = std::make_shared<const theme::Theme>();
  const LayoutConstraint constraint{0.0f, 200.0f, 16.0f, 300.0f};

  NodeCache cache;
  LayoutNode node;
  node.x1 = 7.0f;
  cache.insert(LayoutCacheKey{&element, style, theme, constraint, false}, node.clone());

  struct Case {
    const char* name;
    const Element* element;
    const Style* style;
    const ThemeHandle* theme;
    LayoutConstraint constraint;
    bool rtl;
    bool found;
  };
  const Case cases[] = {
      {"the same call", &element, &style, &theme, constraint, false, true},
      {"another element", &other_element, &style, &theme, constraint, false, false},
      {"an equal style of another list", &element, &other_style, &theme, constraint, false, false},
      {"another theme", &element, &style, &other_theme, constraint, false, false},
      {"right to left", &element, &style, &theme, constraint, true, false},
      {"a negative zero minimum", &element, &style, &theme, {-0.0f, 200.0f, 16.0f, 300.0f}, false, false},
      {"another maximum width", &element, &style, &theme, {0.0f, 201.0f, 16.0f, 300.0f}, false, false},
      {"another minimum height", &element, &style, &theme, {0.0f, 200.0f, 15.0f, 300.0f}, false, false},
      {"another maximum height", &element, &style, &theme, {0.0f, 200.0f, 16.0f, 301.0f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutCall call{c.element, *c.style, *c.theme, c.constraint, c.rtl};
    const LayoutCacheKey key = call;
    EXPECT_EQ(cache.hash_of(call), cache.hash_of(key));
    const CachedNode* by_call = cache.find_stored(call, cache.hash_of(call));
    EXPECT_EQ(by_call, cache.find_stored(key, cache.hash_of(key)));
    EXPECT_EQ(by_call != nullptr, c.found);
    if (by_call != nullptr) {
      EXPECT_EQ(by_call->node().x1, 7.0f);
    }
  }
}

// An entry names its style and theme by identity: storing one counts no style (the pass holds its
// styles), and the cache holds a theme once however many entries name it; a lookup holds nothing.
// A store that found the call already stored keeps the key it had.
TEST(LayoutCall, HoldsEachThemeOnceAndCountsNoStyle) {
  const Element element = Element::with_name("a");
  Style style;
  style.set_width(20.0f);
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const ThemeHandle other_theme = std::make_shared<const theme::Theme>();
  const LayoutConstraint constraint{0.0f, 200.0f, 0.0f, 300.0f};
  const std::uint32_t styles_before = style.use_count();
  const long themes_before = theme.use_count();

  NodeCache cache;
  LayoutNode laid;
  const LayoutCall call{&element, style, theme, constraint, false};
  const std::uint64_t hash = cache.hash_of(call);
  EXPECT_EQ(cache.find_stored(call, hash), nullptr);
  EXPECT_EQ(theme.use_count(), themes_before);

  const CachedNode& stored = cache.insert_laid_again(call, hash, laid, {20.0f, 20.0f, 0.0f, 300.0f});
  EXPECT_EQ(theme.use_count(), themes_before + 1);
  EXPECT_EQ(&stored.node(), &laid);

  const LayoutCall narrower{&element, style, theme, {20.0f, 20.0f, 0.0f, 300.0f}, false};
  const NodeCache::Found found = cache.find_for_store(narrower, cache.hash_of(narrower));
  ASSERT_EQ(found.stored, nullptr);
  cache.insert_laid_again_found(narrower, cache.hash_of(narrower), found, laid, narrower.constraint);
  const LayoutCall themed{&element, style, other_theme, constraint, false};
  cache.insert_stored(themed, cache.hash_of(themed), LayoutNode{});
  EXPECT_EQ(theme.use_count(), themes_before + 1);
  EXPECT_EQ(other_theme.use_count(), 2);

  cache.insert_laid_again(call, hash, laid, {20.0f, 20.0f, 0.0f, 300.0f});
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(style.use_count(), styles_before);
  EXPECT_EQ(cache.find_stored(call, hash)->constraint().min_width, 20.0f);
}

// A pass holds every style its cache's entries are keyed by, so that no identity they name is
// freed and taken by another style while the cache lives: here the elements laid out, and every
// style copy the pass made on the way, are gone once it returns.
TEST(LayoutCall, APassHoldsEveryStyleItsEntriesAreKeyedBy) {
  LayoutCache cache;
  {
    std::vector<Element> rows;
    for (int row = 0; row < 3; ++row) {
      std::vector<Element> cells;
      for (int cell = 0; cell < 4; ++cell) {
        Element box = Element::with_name("c" + std::to_string(row) + std::to_string(cell));
        box.style.set_width(10.0f + static_cast<float>(cell));
        box.style.set_min_height(8.0f);
        cells.push_back(std::move(box));
      }
      rows.push_back(row_with_children(std::move(cells)));
    }
    const Element root = element_with_children(std::move(rows));
    layout_root_in(cache, root, LayoutConstraint{300.0f, 300.0f, 0.0f, 1000.0f}, 0.0f, 0.0f);
  }
  ASSERT_GT(cache.nodes.size(), 12u);
  cache.nodes.for_each([&](const LayoutCacheKey& key, const CachedNode&) {
    const void* identity = key.style.value;
    EXPECT_NE(cache.style_reads.find_stored(identity, cache.style_reads.hash_of(identity)), nullptr);
  });
}

}  // namespace layout_call

namespace layout_call {

using namespace vesk_ui;

// Hashes of different calls may collide: a lookup under the hash of a stored key compares the call
// itself, part by part, and finds the entry for that one call only, for an entry of its own node
// and for one laid again alike.
TEST(LayoutCall, IsToldApartFromAnEntryWhoseHashItShares) {
  const Element element = Element::with_name("a");
  const Element other_element = Element::with_name("b");
  Style style;
  style.set_width(20.0f);
  Style other_style = style;
  Style::make_mut(other_style);
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const ThemeHandle other_theme = std::make_shared<const theme::Theme>();
  const LayoutConstraint constraint{0.0f, 200.0f, 16.0f, 300.0f};
  const LayoutConstraint narrower{20.0f, 20.0f, 16.0f, 300.0f};

  NodeCache cache;
  const LayoutCall own_call{&element, style, theme, constraint, false};
  const std::uint64_t own_hash = cache.hash_of(own_call);
  const CachedNode& own = cache.insert_stored(own_call, own_hash, LayoutNode{});
  const LayoutCall laid_again{&element, style, theme, narrower, false};
  const std::uint64_t laid_again_hash = cache.hash_of(laid_again);
  cache.insert_laid_again(laid_again, laid_again_hash, own.node(), narrower);

  struct Case {
    const char* name;
    const Element* element;
    const Style* style;
    const ThemeHandle* theme;
    LayoutConstraint constraint;
    bool rtl;
  };
  const Case cases[] = {
      {"the same call", &element, &style, &theme, constraint, false},
      {"another element", &other_element, &style, &theme, constraint, false},
      {"an equal style of another list", &element, &other_style, &theme, constraint, false},
      {"another theme", &element, &style, &other_theme, constraint, false},
      {"right to left", &element, &style, &theme, constraint, true},
      {"a negative zero minimum", &element, &style, &theme, {-0.0f, 200.0f, 16.0f, 300.0f}, false},
      {"a NaN maximum", &element, &style, &theme, {0.0f, std::nanf(""), 16.0f, 300.0f}, false},
      {"another minimum height", &element, &style, &theme, {0.0f, 200.0f, 15.0f, 300.0f}, false},
      {"another maximum height", &element, &style, &theme, {0.0f, 200.0f, 16.0f, 301.0f}, false},
  };
  for (const auto& [stored, hash, entry_constraint] :
       {std::tuple{&own_call, own_hash, constraint}, std::tuple{&laid_again, laid_again_hash, narrower}}) {
    for (Case c : cases) {
      if (c.constraint.same_bits(constraint)) c.constraint = entry_constraint;
      SCOPED_TRACE(std::string(c.name) + (stored == &own_call ? ", own node" : ", laid again"));
      const LayoutCall call{c.element, *c.style, *c.theme, c.constraint, c.rtl};
      const bool same = std::string_view(c.name) == "the same call";
      EXPECT_EQ(cache.find_stored(call, hash) != nullptr, same);
      EXPECT_EQ(cache.find_stored(static_cast<LayoutCacheKey>(call), hash) != nullptr, same);
    }
  }
}

// The cache places a call's entry by its element's address: the many calls of one element, and
// those of elements side by side in one list, crowd the same slots. Each is still found, as the
// table grows past them, and each finds its own node.
TEST(LayoutCall, FindsEachOfManyCallsOfOneElementAndOfItsNeighbours) {
  std::vector<Element> row;
  for (int i = 0; i < 200; ++i) row.push_back(Element::with_name("cell-" + std::to_string(i)));
  Style style;
  style.set_width(20.0f);
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const auto constraint_of = [](int n) { return LayoutConstraint{0.0f, 100.0f + static_cast<float>(n), 0.0f, 50.0f}; };
  struct Stored {
    const Element* element;
    LayoutConstraint constraint;
  };
  std::vector<Stored> stored;
  for (int n = 0; n < 500; ++n) stored.push_back({&row[7], constraint_of(n)});
  for (const Element& element : row) {
    for (int n = 0; n < 3; ++n) stored.push_back({&element, constraint_of(1000 + n)});
  }

  NodeCache cache;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const LayoutCall call{stored[i].element, style, theme, stored[i].constraint, false};
    LayoutNode node;
    node.x1 = static_cast<float>(i);
    cache.insert_stored(call, cache.hash_of(call), std::move(node));
  }
  ASSERT_EQ(cache.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const LayoutCall call{stored[i].element, style, theme, stored[i].constraint, false};
    const CachedNode* found = cache.find_stored(call, cache.hash_of(call));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->node().x1, static_cast<float>(i));
  }
  const LayoutCall absent{&row[7], style, theme, constraint_of(999), false};
  EXPECT_EQ(cache.find_stored(absent, cache.hash_of(absent)), nullptr);
}

}  // namespace layout_call
