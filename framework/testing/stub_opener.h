#pragma once
// A stand-in `xdg-open` first on PATH for the life of the object, so tests that open links start
// no browser. Each run appends one line to calls(): its argument count, a tab, its arguments
// joined by tabs. With `installed` false the folder is first on PATH with no opener in it.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "framework/testing/scratch_dir.h"

namespace vesk_testing {

class StubOpener {
 public:
  explicit StubOpener(bool installed = true) : dir_("murmel-opener") {
    log_ = (dir_.path() / "calls.log").string();
    if (installed) {
      const auto script = dir_.path() / "xdg-open";
      std::ofstream(script) << "#!/bin/sh\n"
                            << "tab=$(printf '\\t')\n"
                            << "line=\"$#\"\n"
                            << "for a in \"$@\"; do line=\"$line$tab$a\"; done\n"
                            << "printf '%s\\n' \"$line\" >> '" << log_ << "'\n";
      ::chmod(script.c_str(), 0755);
    }
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    // Nothing but our folder without an opener; our folder first with one.
    const std::string path = installed ? dir_.path().string() + ":" + saved_path_.value_or("/usr/bin:/bin")
                                       : dir_.path().string();
    ::setenv("PATH", path.c_str(), 1);
  }
  StubOpener(const StubOpener&) = delete;
  StubOpener& operator=(const StubOpener&) = delete;
  ~StubOpener() {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

  // Every line the stub wrote so far.
  std::string calls() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  ScratchDir dir_;
  std::string log_;
  std::optional<std::string> saved_path_;
};

}  // namespace vesk_testing
