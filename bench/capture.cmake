# The capture callback per frame for 48 kHz stereo I16 and F32 buffers, beside memcpy of the same
# bytes; the ring beside moodycamel::ReaderWriterQueue passing the same items; same run.
add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/capture/callback_bench.cpp)
target_include_directories(bench_capture PRIVATE ${PROJECT_SOURCE_DIR} /usr/include/readerwriterqueue)
target_link_libraries(bench_capture PRIVATE vesk_audio benchmark::benchmark benchmark::benchmark_main)
# Each queue's push and pop are inlined into the benchmark's thread loops, and with the default
# alignment where a loop starts within its 64-byte block of code moves with every change to the code
# before it: the ring rows read some 10 % apart for the very same ring. Loops start on a block of
# their own, which takes that out of a comparison of two builds. The rest of the layout still
# counts: the same objects linked by ld instead of mold ran the ring's slower cross-core placement
# about a third faster, so two builds are compared linked alike.
target_compile_options(bench_capture PRIVATE -falign-loops=64)

# The capture pump with its converter, fed through the in-process host in 10 ms buffers, in
# multiples of real time at 44.1, 48 and 96 kHz, beside libsoxr and libspeexdsp converting the
# same audio directly, same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CAPTURE_SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(BENCH_CAPTURE_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
add_executable(bench_capture_pump ${CMAKE_CURRENT_LIST_DIR}/capture/pump_bench.cpp)
target_include_directories(bench_capture_pump PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_capture_pump PRIVATE vesk_audio PkgConfig::BENCH_CAPTURE_SOXR
                                                 PkgConfig::BENCH_CAPTURE_SPEEXDSP benchmark::benchmark
                                                 benchmark::benchmark_main)

# Against a private PulseAudio server: the time from a write into a FIFO source to the block that
# carries it, beside the floor that buffering alone sets (fragment + converter chunk + converter
# delay + block).
add_executable(bench_capture_pulse ${CMAKE_CURRENT_LIST_DIR}/capture/pulse_latency_bench.cpp)
target_include_directories(bench_capture_pulse PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_capture_pulse PRIVATE vesk_audio_pulse vesk_testing benchmark::benchmark
                                                  benchmark::benchmark_main)
