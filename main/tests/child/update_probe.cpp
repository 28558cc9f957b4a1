// Stands in for the installed program in the update tests: started from a bundle, it writes the
// bundle's version (the file "version" beside its bin folder) and its arguments, as one line, to
// the FIFO named by MURMEL_UPDATE_PROBE_FIFO, and exits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* fifo = std::getenv("MURMEL_UPDATE_PROBE_FIFO");
  if (fifo == nullptr) return 2;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 3;
  exe[n] = '\0';
  std::ifstream version_file(std::filesystem::path(exe).parent_path().parent_path() / "version");
  std::string line;
  std::getline(version_file, line);
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  std::FILE* out = std::fopen(fifo, "w");
  if (out == nullptr) return 4;
  std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
  return 0;
}
