/*
 * Checks the way from a scripted host to a resolved input, and the texts a user reads when that
 * fails. In-process hosts are filled with devices, a default and enumeration failures, then listed
 * and resolved with and without a configured id. The buffer size is checked first as a plain
 * calculation and then in the configuration a backend really builds its stream with. The last test
 * feeds facility errors straight into map_error, without any host.
 */
#include <gtest/gtest.h>

#include "framework/audio/capture/device/device_resolution.h"
#include "framework/audio/capture/device/map_error.h"
#include "framework/audio/capture/pipeline/tests/backend_rig.h"
#include "framework/audio/device/in_process_host.h"

namespace vesk_audio {
namespace {

// The last field is the buffer size range; these devices report none, so a requested size would
// fall back to the device's default.
const InputConfig kMono{48000, 1, SampleFormat::F32, std::nullopt};

TEST(DeviceListTest, ListsInputDevicesWithExactlyOneDefault) {
  InProcessHost host;
  host.add_device({"usb", "USB Headset", true, kMono});
  host.add_device({"speakers", "Speakers", false, kMono});  // output only
  host.add_device({"", "No Identifier", true, kMono});      // cannot be named: left out
  host.add_device({"nameless", std::nullopt, true, kMono});
  host.add_device({"builtin", "Built-in", true, kMono});
  host.set_default("builtin");
  const auto list = capture_list_devices(host);
  ASSERT_TRUE(list.has_value());
  // The order is that of the add_device calls, with the default device last here, so a list that
  // moved the default to the front would fail. Ids carry the host word before the colon, and the
  // nameless device shows that full id as its name.
  EXPECT_EQ(*list, (std::vector<CaptureDeviceInfo>{{"Custom:usb", "USB Headset", false},
                                                  {"Custom:nameless", "Custom:nameless", false},
                                                  {"Custom:builtin", "Built-in", true}}));
  // Without a default the devices are still listed, just with no entry marked.
  host.set_default(std::nullopt);
  const auto without_default = capture_list_devices(host);
  ASSERT_TRUE(without_default.has_value());
  for (const auto& info : *without_default) EXPECT_FALSE(info.is_default);

  // The devices are still registered, yet the failure must come back as an error and not as an
  // empty or partial list.
  host.fail_enumeration(FacilityError{FacilityErrorKind::HostUnavailable, std::nullopt});
  EXPECT_EQ(capture_list_devices(host).error(), CaptureError{CaptureError::HostUnavailable{}});
}

TEST(DeviceResolutionTest, ConfiguredIdsResolveByHostWordAndExactIdentifier) {
  InProcessHost host;
  host.add_device({"X", "Mic X", true, kMono});
  host.add_device({"other", "Other", true, kMono});
  host.add_device({"speakers", "Speakers", false, kMono});
  // The default is a different device from the one looked up, so a silent fallback would show up
  // as a result where an error is expected.
  host.set_default("other");
  struct Case {
    const char* id;
    const char* found;  // nullptr: not found
  };
  // The host word is matched without regard to case, so custom:X finds the device, but the
  // identifier is exact, so Custom:x does not. A bare X has no host word, the CoreAudio and
  // PulseAudio ids name another host, and Custom: has nothing after the colon.
  for (const auto& c : {Case{"Custom:X", "Custom:X"}, Case{"custom:X", "Custom:X"}, Case{"CUSTOM:X", "Custom:X"},
                        Case{"Custom:x", nullptr}, Case{"Custom:missing", nullptr}, Case{"X", nullptr},
                        Case{"CoreAudio:X", nullptr}, Case{"PulseAudio:X", nullptr}, Case{"Custom:", nullptr}}) {
    CaptureConfig config;
    config.device = CaptureDeviceId{c.id};
    const auto resolved = resolve_input(host, config);
    if (c.found) {
      ASSERT_TRUE(resolved.has_value()) << c.id;
      EXPECT_EQ(resolved->info, (CaptureDeviceInfo{c.found, "Mic X", false})) << c.id;
    } else {
      ASSERT_FALSE(resolved.has_value()) << c.id;
      // Never replaced by the default device, and the text shows the id as configured.
      EXPECT_EQ(to_string(resolved.error()),
                fmt::format("input device CaptureDeviceId(\"{}\") is not connected; list devices and pick another",
                            c.id));
    }
  }
  // An output-only device is found by its id and then refused for its missing input.
  CaptureConfig speakers;
  speakers.device = CaptureDeviceId{"Custom:speakers"};
  EXPECT_TRUE(resolve_input(host, speakers).error().is<CaptureError::Unsupported>());
}

TEST(DeviceResolutionTest, TheDefaultDeviceServesWhenNoneIsConfigured) {
  InProcessHost host;
  CaptureConfig config;
  EXPECT_EQ(to_string(resolve_input(host, config).error()), "no input device is connected");
  host.add_device({"a", "A", true, kMono});
  // One device is connected but the host names no default, and resolving does not pick that device
  // on its own; the message is the same as for an empty host.
  EXPECT_EQ(to_string(resolve_input(host, config).error()), "no input device is connected");
  host.set_default("a");
  const auto resolved = resolve_input(host, config);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->info, (CaptureDeviceInfo{"Custom:a", "A", true}));

  // The default device's configuration failing is that failure, mapped.
  InProcessHost busy;
  // The device is found as the default, but reading its default configuration gives DeviceBusy in
  // place of an InputConfig.
  busy.add_device({"b", "B", true, std::unexpected(FacilityError{FacilityErrorKind::DeviceBusy, std::nullopt})});
  busy.set_default("b");
  EXPECT_EQ(resolve_input(busy, config).error(), CaptureError{CaptureError::DeviceBusy{}});
}

TEST(DeviceResolutionTest, AnUnreachableSoundSystemIsReportedAsSuch) {
  InProcessHost host;
  host.add_device({"a", "A", true, kMono});
  CaptureConfig by_default;
  CaptureConfig by_id;
  by_id.device = CaptureDeviceId{"Custom:a"};
  struct Case {
    FacilityError error;
    const char* text;
  };
  for (const auto& c : {
           Case{{FacilityErrorKind::HostUnavailable, std::nullopt},
                "the audio system is not running; start it (for example PipeWire) and retry"},
           // Running but hung: neither "not running" nor a missing microphone.
           Case{{FacilityErrorKind::HostNotResponding, "the audio system did not answer within 2 s"},
                "the audio system did not answer within 2 s; retry, or restart it (for example PipeWire)"},
       }) {
    // The failure stays in force for the calls that follow, until the next one replaces it. Device
    // a is registered, so by_id would resolve if the enumeration worked.
    host.fail_enumeration(c.error);
    for (const auto* config : {&by_default, &by_id}) EXPECT_EQ(to_string(resolve_input(host, *config).error()), c.text);
    EXPECT_EQ(to_string(capture_list_devices(host).error()), c.text);
  }
  // Any other enumeration failure keeps its plain meaning.
  host.fail_enumeration(FacilityError{FacilityErrorKind::Unclassified, std::nullopt});
  // The same failure reads differently by route: with no configured id it means there is no
  // device, with one it means that id was not found.
  EXPECT_EQ(resolve_input(host, by_default).error(), CaptureError{CaptureError::NoDevice{}});
  EXPECT_TRUE(resolve_input(host, by_id).error().is<CaptureError::DeviceNotFound>());
}

TEST(DeviceResolutionTest, TheRequestedBufferIsClampedIntoTheDeviceRange) {
  const BufferSizeRange range{14, 4096};
  // Below the range gives the minimum, 1 to 14, above it gives the maximum, 100000 to 4096, and
  // 256 lies inside and is kept.
  EXPECT_EQ(requested_buffer_frames(1, range), 14u);
  EXPECT_EQ(requested_buffer_frames(100000, range), 4096u);
  EXPECT_EQ(requested_buffer_frames(256, range), 256u);
  EXPECT_EQ(requested_buffer_frames(std::nullopt, range), std::nullopt);
  EXPECT_EQ(requested_buffer_frames(256, std::nullopt), std::nullopt) << "no range: the default size";
  // A minimum of 512 above a maximum of 64 leaves no size to clamp to, so it counts as no usable
  // range.
  EXPECT_EQ(requested_buffer_frames(256, BufferSizeRange{512, 64}), std::nullopt) << "an upside-down range";

  // And that is what the stream is built with.
  testing::BackendRig rig({16000, 1, SampleFormat::F32, range});
  auto config = testing::BackendRig::config();
  config.device_buffer_frames = 1;
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  // One channel at 16000 Hz with the wanted 1 frame raised to the minimum of 14.
  EXPECT_EQ(rig.mic->last_config(), (StreamConfig{1, 16000, 14}));
  config.device_buffer_frames = 100000;
  // Preparing again with only the buffer size changed must build a new stream, otherwise the last
  // configuration would still say 14.
  ASSERT_TRUE(rig.backend->capture_prepare(config).has_value());
  EXPECT_EQ(rig.mic->last_config(), (StreamConfig{1, 16000, 4096}));
}

TEST(MapErrorTest, FacilityKindsBecomeCaptureErrors) {
  using K = FacilityErrorKind;
  struct Case {
    FacilityError error;
    const char* text;
  };
  // The message x marks kinds whose own message must not reach the user. Kinds that do show a
  // message appear with one, to see it passed through, or with none, to see the kind's description
  // take its place.
  const std::vector<Case> cases = {
      {{K::DeviceBusy, "x"}, "the input device is in exclusive use by another application; retry shortly"},
      {{K::DeviceNotAvailable, "x"}, "the input device is disconnected or unavailable; reconnect it or pick another"},
      {{K::HostUnavailable, "x"}, "the audio system is not running; start it (for example PipeWire) and retry"},
      {{K::HostNotResponding, "the audio system did not answer within 500 ms"},
       "the audio system did not answer within 500 ms; retry, or restart it (for example PipeWire)"},
      {{K::HostNotResponding, std::nullopt},
       "the audio system did not answer in time; retry, or restart it (for example PipeWire)"},
      {{K::PermissionDenied, "x"},
       "microphone access is denied; grant it in the system privacy settings, then prepare again"},
      {{K::UnsupportedConfig, std::nullopt},
       "the input device does not support this stream: The requested stream configuration is not supported by the "
       "device."},
      {{K::UnsupportedOperation, "no exclusive mode"}, "the input device does not support this stream: no exclusive mode"},
      {{K::RouteChanged, std::nullopt},
       "audio backend: The audio route changed. The stream was automatically rerouted to a different device."},
      {{K::ResourceLimit, std::nullopt},
       "audio backend: An OS resource limit was reached. Freeing resources and retrying may succeed."},
      {{K::Xrun, std::nullopt}, "audio backend: A buffer underrun or overrun occurred."},
      {{K::Unclassified, std::nullopt}, "audio backend: The audio backend returned an unclassified error."},
      {{K::Other, std::nullopt}, "audio backend: An error occurred."},
      {{K::RealtimeDenied, "denied by rtkit"}, "audio backend: denied by rtkit"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(map_error(c.error)), c.text);
  // The texts above do not show the map_error tag, so this compares the error value itself.
  EXPECT_EQ(map_error({K::Other, "boom"}), CaptureError::backend("boom", "map_error"));
}

}  // namespace
}  // namespace vesk_audio
