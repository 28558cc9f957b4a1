// Ducks the default sink with one ducker per factor given, recording into the journal given,
// says "ducked" on standard output and then waits on standard input, to be killed mid-duck.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/linux/sink_volume_control.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: murmel_duck_child <journal> <factor>...\n");
    return 2;
  }
  std::vector<std::unique_ptr<vesk_platform::AudioDucker>> duckers;
  for (int i = 2; i < argc; ++i) {
    duckers.push_back(vesk_platform::make_system_ducker(std::filesystem::path(argv[1])));
    auto ducked = duckers.back()->attenuate(vesk_platform::DuckLevel::scale(std::strtof(argv[i], nullptr)));
    if (!ducked || ducked->empty()) {
      std::printf("failed: %s\n", ducked ? "nothing ducked" : vesk_platform::to_string(ducked.error()).c_str());
      return 1;
    }
  }
  std::printf("ducked\n");
  std::fflush(stdout);
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  // Standard input closed without a kill: leave the duckers to restore on the way out.
  return 0;
}
