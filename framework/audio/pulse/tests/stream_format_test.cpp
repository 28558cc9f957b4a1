/*
 * Checks how float_format picks a stream's channel layout from the requested channel count and the
 * device's own map. Layouts go in and come out as PulseAudio's text names, so a mismatch in order
 * shows in the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/audio/pulse/pulse_stream.h"

namespace vesk_audio::pulse {
namespace {

pa_channel_map parsed(const char* layout) {
  pa_channel_map map;
  EXPECT_NE(pa_channel_map_parse(&map, layout), nullptr) << layout;
  return map;
}

// The returned pointer is into the local buffer, so the text is copied into the string before the
// buffer goes.
std::string printed(const pa_channel_map& map) {
  char text[PA_CHANNEL_MAP_SNPRINT_MAX];
  return pa_channel_map_snprint(text, sizeof text, &map);
}

TEST(StreamFormatTest, AStreamOfTheDevicesChannelCountTakesTheDevicesOwnLayout) {
  struct Case {
    const char* device;
    std::uint16_t channels;
    const char* stream;
  };
  for (const auto& c : {
           // Where the counts match, order matters too: the text must come back position for
           // position.
           Case{"front-left,front-right,rear-left,rear-right", 4, "front-left,front-right,rear-left,rear-right"},
           Case{"front-left,front-right,rear-left,rear-right,front-center,lfe", 6,
                "front-left,front-right,rear-left,rear-right,front-center,lfe"},
           Case{"aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7", 8, "aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7"},
           // Another count takes the server's default layout for it.
           Case{"front-left,front-right,rear-left,rear-right", 1, "mono"},
           Case{"mono", 2, "front-left,front-right"},
       }) {
    const auto format = float_format(StreamConfig{c.channels, 48000, std::nullopt}, parsed(c.device));
    // The message is evaluated only on failure, so error() is never asked of a format that holds a
    // value.
    ASSERT_TRUE(format.has_value()) << c.device << " " << facility_error_text(format.error());
    EXPECT_EQ(format->spec.channels, c.channels);
    EXPECT_EQ(printed(format->map), c.stream) << c.device;
  }
}

TEST(StreamFormatTest, ACountWithoutALayoutIsRefusedWithItsOwnText) {
  // Seven matches neither the device's two channels nor a default layout, so both routes to a map
  // are closed.
  const auto format = float_format(StreamConfig{7, 48000, std::nullopt}, parsed("front-left,front-right"));
  ASSERT_FALSE(format.has_value());
  EXPECT_EQ(format.error(),
            (FacilityError{FacilityErrorKind::UnsupportedConfig, "no channel layout for 7 channels on a device with 2"}));
}

}  // namespace
}  // namespace vesk_audio::pulse
