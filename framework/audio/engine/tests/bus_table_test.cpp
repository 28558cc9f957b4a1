/*
 * Checks how a table of buses becomes a processing order, and how bus ids and aux sends are
 * validated against it. Tests start from the default table, bend an output, send or sidechain, and
 * compare the order or the error that results. Each of these three kinds of edge makes one bus
 * wait for another: a bus comes after those that feed it.
 */
#include <gtest/gtest.h>

#include "framework/audio/engine/bus_table.h"

namespace vesk_audio {
namespace {

std::string error_text(const AudioError& e) { return to_string(e); }

TEST(BusTableTest, DefaultBusesAreProcessedLeavesFirstIntoTheMaster) {
  const BusTable table = default_bus_table();
  const char* const names[] = {"master", "sfx", "music", "ui", "dialog"};
  for (std::uint8_t b = 0; b < 5; ++b) {
    ASSERT_TRUE(table[b].has_value());
    EXPECT_EQ(table[b]->name, names[b]);
    EXPECT_EQ(table[b]->gain, 1.0f);
  }
  // The remaining entries are vacant, which the lookups and edge checks below rely on.
  for (std::size_t b = 5; b < kBusCount; ++b) EXPECT_FALSE(table[b].has_value());

  auto routing = compute_routing(table);
  ASSERT_TRUE(routing.has_value());
  EXPECT_EQ(routing->count, 5);
  const std::array<std::uint8_t, 5> order = {4, 3, 2, 1, 0};
  // Entries past `count` stay 0, which is also the master's index, so a reader of `order` must
  // stop at `count`.
  for (std::size_t i = 0; i < kBusCount; ++i) EXPECT_EQ(routing->order[i], i < 5 ? order[i] : 0) << i;
  for (std::size_t b = 0; b < kBusCount; ++b) {
    // The four default children feed bus 0; the master itself and the vacant entries carry the
    // device output as parent.
    EXPECT_EQ(routing->parent[b], b >= 1 && b <= 4 ? 0 : kDeviceOutput) << b;
  }
}

TEST(BusTableTest, ACycleNamesTheFirstBusStillWaiting) {
  // sfx sends to music and music feeds sfx: dialog and ui are processed, and the master,
  // which waits for sfx, is the first bus in index order left over.
  BusTable table = default_bus_table();
  // The send makes music wait for sfx, and the output set on the next line makes sfx wait for
  // music.
  table[1]->sends.push_back(AuxSend{0.5f, BusId{2}});
  table[2]->output = BusId{1};
  auto routing = compute_routing(table);
  ASSERT_FALSE(routing.has_value());
  EXPECT_EQ(routing.error(), AudioError{AudioError::BusCycle{BusId{0}}});
}

TEST(BusTableTest, SidechainSourcesAreProcessedBeforeTheBusReadingThem) {
  BusTable table = default_bus_table();
  table[1]->sidechains.push_back(BusId{4});  // sfx ducks under dialog
  auto routing = compute_routing(table);
  ASSERT_TRUE(routing.has_value());
  const auto pos = [&](std::uint8_t bus) {
    // The search ends at `count`, because the zero padding behind it would pass for the master. A
    // bus that is not found gets the position `count`.
    return std::find(routing->order.begin(), routing->order.begin() + routing->count, bus) - routing->order.begin();
  };
  // Dialog feeds no audio into sfx here; the sidechain alone has to force this order.
  EXPECT_LT(pos(4), pos(1));
  EXPECT_LT(pos(1), pos(0));
  // The extra edge must not make a bus appear twice or drop out.
  EXPECT_EQ(routing->count, 5);
}

TEST(BusTableTest, EdgesToBusesThatDoNotExistAreRefused) {
  // Ordering a vacant bus would hand the render step a bus it does not process.
  BusTable table = default_bus_table();
  // Bus 7 is vacant in the default table.
  table[3]->output = BusId{7};
  EXPECT_EQ(compute_routing(table).error(), AudioError{AudioError::UnknownBus{BusId{7}}});
  // A fresh table, so that the bad output from above cannot be what is reported.
  table = default_bus_table();
  table[3]->sidechains.push_back(BusId{40});
  EXPECT_EQ(compute_routing(table).error(), AudioError{AudioError::UnknownBus{BusId{40}}});
}

TEST(BusTableTest, FindBusAndSendSlots) {
  const BusTable table = default_bus_table();
  for (std::uint8_t bus : {0, 4}) EXPECT_TRUE(find_bus(table, BusId{bus}).has_value());
  // 5 is the first index after the default buses; 255 is the largest an 8-bit id can hold.
  for (std::uint8_t bus : {5, 31, 32, 255}) {
    EXPECT_EQ(find_bus(table, BusId{bus}).error(), AudioError{AudioError::UnknownBus{BusId{bus}}});
  }

  const std::vector<AuxSend> four = {{0.1f, BusId{1}}, {0.2f, BusId{2}}, {0.3f, BusId{3}}, {0.4f, BusId{4}}};
  auto full = build_send_slots(table, four);
  ASSERT_TRUE(full.has_value());
  for (std::size_t i = 0; i < 4; ++i) {
    // A slot holds an in-use flag, the gain and the plain bus index, in the order of the list
    // given.
    EXPECT_EQ((*full)[i], (SendSlot{true, four[i].gain, four[i].bus.value}));
  }

  const std::vector<AuxSend> one = {{0.7f, BusId{2}}};
  auto single = build_send_slots(table, one);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ((*single)[0], (SendSlot{true, 0.7f, 2}));
  // Slots without a send keep their default value.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ((*single)[i], SendSlot{});

  std::vector<AuxSend> five = four;
  // The fifth send goes to an existing bus, so the number of sends is the one thing wrong with the
  // list.
  five.push_back({0.5f, BusId{1}});
  EXPECT_EQ(error_text(build_send_slots(table, five).error()), "invalid audio argument: at most 4 aux sends");

  // The first bad send in list order is named.
  const std::vector<AuxSend> bad = {{0.1f, BusId{1}}, {0.1f, BusId{9}}, {0.1f, BusId{32}}};
  // Bus 9 comes before bus 32 in the list, so it is the one reported.
  EXPECT_EQ(build_send_slots(table, bad).error(), AudioError{AudioError::UnknownBus{BusId{9}}});
}

}  // namespace
}  // namespace vesk_audio
