// One of several processes establishing the device identity at once: waits until the file
// descriptor named by argv[1] reaches its end (the test closes the other end once every racer is
// started), then prints the id it ended with.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/host_services/device_id_store.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int start = std::atoi(argv[1]);
  char byte = 0;
  while (::read(start, &byte, 1) > 0) {
  }
  auto identity = vesk_host_services::establish_device_identity("ai.murmel.race");
  if (!identity) {
    std::printf("error: %s\n", identity.error().c_str());
    return 1;
  }
  std::printf("%s\n", vesk_host_services::device_id_text(identity->device_id).c_str());
  return 0;
}
