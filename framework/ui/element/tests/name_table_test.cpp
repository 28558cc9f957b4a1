// The thread's table of element names: elements named alike share one text, and names no element
// holds any more go when the table fills. Each case runs on a thread of its own, whose table starts
// empty.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/name_table.h"

namespace {

using namespace vesk_ui;

template <class Body>
void on_own_thread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ElementNames, ElementsNamedAlikeShareOneText) {
  on_own_thread([] {
    const Element a = Element::with_name("row-1");
    const Element b = Element::with_name_str("row-1");
    const Element c = Element::set_name(Element::default_element(), "row-1");
    const Element d = Element::set_name_owned(Element::default_element(), "row-1");
    const Element e = Element::new_element(ElementKind{ElementKind::Box{}}, "row-1");
    for (const Element* other : {&b, &c, &d, &e}) EXPECT_EQ(other->name.get(), a.name.get());
    EXPECT_EQ(a.name_text(), "row-1");
    EXPECT_NE(Element::with_name("row-2").name.get(), a.name.get());
    EXPECT_EQ(Element::with_name("").name, nullptr);
    // A text longer than names usually are gets a block of its own.
    const std::string long_text(65, 'x');
    EXPECT_NE(Element::with_name(long_text).name.get(), Element::with_name(long_text).name.get());
    EXPECT_EQ(Element::with_name(long_text).name_text(), long_text);
  });
}

TEST(ElementNames, NamesNoElementHoldsGoWhenTheTableFills) {
  on_own_thread([] {
    const Element kept = Element::with_name("kept");
    for (int i = 0; i < 400; ++i) (void)Element::with_name("gone-" + std::to_string(i));
    EXPECT_EQ(element_names_held(), 401u) << "nothing is dropped before the table fills";
    // Names held by live elements stay through every purge, and find their texts again.
    std::vector<Element> live;
    for (int i = 0; i < 3000; ++i) live.push_back(Element::with_name("live-" + std::to_string(i)));
    EXPECT_EQ(element_names_held(), 3001u) << "the 400 dropped names went at the first purge";
    EXPECT_EQ(Element::with_name("kept").name.get(), kept.name.get());
    for (int i = 0; i < 3000; i += 499) {
      EXPECT_EQ(Element::with_name("live-" + std::to_string(i)).name.get(), live[static_cast<std::size_t>(i)].name.get());
    }
  });
}

}  // namespace
