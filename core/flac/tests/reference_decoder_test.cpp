// Every stream the encoder writes decodes with the reference `flac` tool to the exact input.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/flac/encode_flac.h"
#include "core/flac/tests/speech_fixture.h"

// POSIX leaves it to the program to declare this; posix_spawn below passes it on, so the tool runs
// with the test's own environment.
extern char** environ;

namespace murmel {
namespace {

namespace fs = std::filesystem;

using testing::read_fixture;

class ReferenceDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the path has to be a writable string, and dir_ is
    // set from it only after the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "flac-roundtrip-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code remove_all reports failure instead of throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs `flac -d` on the encoded samples and returns the decoded raw samples.
  std::vector<std::int16_t> round_trip(const std::vector<std::int16_t>& samples) {
    const std::vector<std::uint8_t> stream = encode_flac(samples);
    const std::string in = (dir_ / "in.flac").string();
    const std::string out = (dir_ / "out.raw").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                              static_cast<std::streamsize>(stream.size()));
    // Each case reuses the same two file names, so -f is needed to overwrite the previous output.
    // The raw format options match what read_s16le expects.
    std::vector<std::string> args = {MURMEL_FLAC_TOOL, "-d", "-s", "-f", "--force-raw-format", "--endian=little",
                                     "--sign=signed", "-o", out, in};
    // These pointers refer into args, which must stay unchanged until the spawn; the null ends the
    // list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be the path of the tool.
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, hence the order of the two tests.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "flac -d failed";
    return testing::read_s16le(out);
  }

 private:
  fs::path dir_;
};

TEST_F(ReferenceDecoder, DecodesToTheInput) {
  // The noise cases share this generator and draw in list order, so a case inserted among them
  // changes the data of the later ones.
  std::mt19937 rng(9);
  auto noise = [&](std::size_t n, int amp) {
    // The range is that of a signed integer: amp 32767 gives -32768 to 32767, the largest amp that
    // fits a sample.
    std::uniform_int_distribution<int> d(-amp - 1, amp);
    std::vector<std::int16_t> s(n);
    for (auto& v : s) v = static_cast<std::int16_t>(d(rng));
    return s;
  };
  auto ramp = [](std::size_t n, int start, int step) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(start + step * static_cast<int>(i));
    return s;
  };
  std::vector<std::int16_t> sawtooth(20000);  // wraps through the whole range
  // i = 33 gives 32241; i = 34 gives 33218, which wraps to -32318.
  for (std::size_t i = 0; i < sawtooth.size(); ++i) sawtooth[i] = static_cast<std::int16_t>(i * 977);
  std::vector<std::int16_t> tone(9000);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(static_cast<double>(i) * 0.05)));
  std::vector<std::int16_t> mixed = read_fixture("pause-en-gb.s16le");
  mixed.resize(4096 * 3 + 7);  // short last block

  const std::vector<std::int16_t> long_speech = read_fixture("long-60s-en-us.s16le");
  // The last case copies exactly 600000 samples from this fixture, so a shorter one has to stop
  // the test here.
  ASSERT_GE(long_speech.size(), 600000u);

  struct Case {
    std::string name;
    std::vector<std::int16_t> samples;
  };
  const std::vector<Case> cases = {
      {"no samples", {}},
      {"one sample", {-32768}},
      {"five samples", {1, -2, 300, -32768, 32767}},
      {"fifteen samples", noise(15, 2000)},
      {"4097 samples", noise(4097, 500)},
      {"block plus three", noise(4096 + 3, 30000)},
      {"silence", std::vector<std::int16_t>(16000, 0)},
      {"rising ramp", ramp(6000, -30000, 10)},
      {"falling ramp", ramp(6000, 30000, -9)},
      {"sawtooth", sawtooth},
      {"tone", tone},
      {"full-scale noise", noise(10000, 32767)},
      {"quiet noise", noise(10000, 3)},
      {"hello", read_fixture("hello-en-us.s16le")},
      {"meeting", read_fixture("meeting-en-us.s16le")},
      {"pause", read_fixture("pause-en-gb.s16le")},
      {"mandarin", read_fixture("meeting-cmn.s16le")},
      {"speech with short last block", mixed},
      {"600000 samples", std::vector<std::int16_t>(long_speech.begin(), long_speech.begin() + 600000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_trip(c.samples), c.samples);
  }
}

}  // namespace
}  // namespace murmel
