# The capture callback per frame for 48 kHz stereo I16 and F32 buffers, beside memcpy of the same
# bytes; the ring beside moodycamel::ReaderWriterQueue passing the same items; same run.
add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/capture/callback_bench.cpp)
target_include_directories(bench_capture PRIVATE ${PROJECT_SOURCE_DIR} /usr/include/readerwriterqueue)
target_link_libraries(bench_capture PRIVATE vesk_audio benchmark::benchmark benchmark::benchmark_main)
