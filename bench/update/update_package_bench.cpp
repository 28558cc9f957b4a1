// apply_update_package on a full package of about 64 MiB (text and binary files) beside its
// floor: the same frames decompressed with ZSTD_decompressStream, each output hashed with BLAKE3
// and written to the same kind of folder. And check_artifact on that package beside
// blake3_digest and crypto_sign_verify_detached called directly. Aim: within 1.2x of each floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/base/file_io.h"
#include "framework/identity/blake3_hash.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/package_writer.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_package.h"
#include "framework/update/update_signature.h"

namespace {

namespace fs = std::filesystem;

// 4 << 20 is 4,194,304 bytes, so the 16 files hold 67,108,864 bytes unpacked. Both apply
// benchmarks report throughput over this unpacked size, not over the size of the package.
constexpr std::size_t kFileBytes = 4u << 20;
constexpr int kFiles = 16;

// Text that compresses like source or resource files: words from a small vocabulary.
std::string text_file(std::mt19937_64& random) {
  static const std::vector<std::string> words = {"the ", "update ", "package ", "murmel ", "dictation ", "{\n",
                                                 "}\n",   "return ", "value; ",  "0x1F ",  "const ",     "text\n"};
  std::string out;
  out.reserve(kFileBytes);
  while (out.size() < kFileBytes) out += words[random() % words.size()];
  // Whole words are appended, so the last one can overshoot the size by up to nine bytes
  // ("dictation " has ten); the cut makes the length exact, which the byte counts rely on.
  out.resize(kFileBytes);
  return out;
}

// Binary that compresses little: random bytes with runs, as in executables and images.
std::string binary_file(std::mt19937_64& random) {
  std::string out(kFileBytes, '\0');
  for (std::size_t i = 0; i < out.size(); i += 8) {
    const std::uint64_t v = random();
    for (std::size_t j = 0; j < 8 && i + j < out.size(); ++j) {
      // The test looks at the top four bits of v and not at j, so a block of eight bytes is either
      // all zero or all random. Values 0 to 3 of 16 give zeros, about a quarter of the blocks; a
      // top digit of 4 or more writes the bytes of v, lowest first.
      out[i + j] = (v >> 60) < 4 ? '\0' : static_cast<char>(v >> (8 * j));
    }
  }
  return out;
}

// Holds one signed package and what both sides of each comparison need: the writer for the frames
// and their offsets, the built bytes, the key pair, and the signature in raw and base64 form. The
// key pair is ready before the constructor body signs with it.
struct Fixture {
  vesk_update_testing::PackageWriter writer;
  std::string package;
  vesk_update_testing::KeyPair pair = vesk_update_testing::key_pair();
  vesk_update::Artifact artifact;
  std::string raw_signature;

  Fixture() {
    // The fixed seed gives the same file contents on each run, so timings can be compared between
    // runs. All files draw from this one generator, so changing the order or number of draws
    // changes the files that follow.
    std::mt19937_64 random(42);
    for (int i = 0; i < kFiles; ++i) {
      const std::string content = i % 2 == 0 ? text_file(random) : binary_file(random);
      // File 6, for example, is text, goes to dir2/file6 and passes true as the last argument,
      // since 6 % 3 is 0.
      writer.data("dir" + std::to_string(i % 4) + "/file" + std::to_string(i), content, i % 3 == 0);
    }
    package = writer.build();
    raw_signature = vesk_update_testing::raw_signature(pair, package);
    // Size, hash and signature all describe the finished package, so this must come after build().
    // The raw signature is kept as well, so that the floor can verify without decoding base64.
    artifact = vesk_update::Artifact{"full.pkg", vesk_update::ArtifactKind::bundle, package.size(),
                                     vesk_update::blake3_hex(package), vesk_update_testing::base64(raw_signature)};
  }
};

// Built on the first call and shared by all benchmarks here. They fetch it before their timed
// loop, so generating and signing the package is not measured.
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_ApplyUpdatePackage(benchmark::State& state) {
  const Fixture& f = fixture();
  vesk_testing::ScratchDir scratch("bench-update");
  const fs::path staging = scratch.path() / "staged";
  for (auto _ : state) {
    // The folder left by the previous iteration is removed off the clock, so each apply starts
    // without a staging folder. On the first iteration there is nothing to remove, which
    // remove_all accepts.
    state.PauseTiming();
    fs::remove_all(staging);
    state.ResumeTiming();
    auto applied = vesk_update::apply_update_package(f.package, std::nullopt, staging);
    if (!applied) state.SkipWithError("the package did not apply");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFiles * kFileBytes));
}
// Wall time is used because CPU time would leave out waiting for the disk.
BENCHMARK(BM_ApplyUpdatePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyFloor(benchmark::State& state) {
  const Fixture& f = fixture();
  vesk_testing::ScratchDir scratch("bench-update");
  const fs::path staging = scratch.path() / "staged";
  const std::string_view payload = f.writer.payload();
  // One context and one output string serve all frames, so the floor does not pay for setting them
  // up per file. The session reset below ends the previous frame's state but keeps the context's
  // parameters.
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(staging);
    state.ResumeTiming();
    for (const vesk_update::FileEntry& entry : f.writer.header.files) {
      // Throws std::bad_variant_access for an entry with another kind of source; the fixture adds
      // its files through writer.data alone.
      const auto& data = std::get<vesk_update::DataSource>(entry.source);
      out.resize(entry.size);
      ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
      ZSTD_inBuffer input{payload.data() + data.offset, data.len, 0};
      ZSTD_outBuffer output{out.data(), out.size(), 0};
      while (ZSTD_decompressStream(dctx, &output, &input) != 0) {
      }
      benchmark::DoNotOptimize(vesk_identity::blake3_digest(out));
      const fs::path target = staging / entry.path;
      fs::create_directories(target.parent_path());
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      vesk::write_all(fd, out);
      ::close(fd);
    }
  }
  ZSTD_freeDCtx(dctx);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFiles * kFileBytes));
}
BENCHMARK(BM_ApplyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckArtifact(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto checked = vesk_update::check_artifact(f.artifact, f.package, f.pair.public_key);
    if (!checked) state.SkipWithError("the artifact did not check");
  }
  // Hashing and verifying both read the package as stored, so its packed size is counted here,
  // unlike in the apply benchmarks.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.package.size()));
}
BENCHMARK(BM_CheckArtifact)->Unit(benchmark::kMillisecond);

void BM_CheckArtifactFloor(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk_identity::blake3_digest(f.package));
    // Returns 0 when the signature matches. It makes its own pass over the package, besides the
    // one for the BLAKE3 digest.
    const int verified = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(f.raw_signature.data()),
                                                     reinterpret_cast<const unsigned char*>(f.package.data()),
                                                     f.package.size(), f.pair.public_key.bytes.data());
    if (verified != 0) state.SkipWithError("the signature did not verify");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.package.size()));
}
BENCHMARK(BM_CheckArtifactFloor)->Unit(benchmark::kMillisecond);

}  // namespace
