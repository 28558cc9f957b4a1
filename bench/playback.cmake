# The render step: microseconds per 128-frame quantum with 4 voices through the 5 default buses,
# beside the quantum's real-time budget at 48 kHz (2.67 ms), also with an effect on every bus; and
# the partitioned convolver beside direct convolution of the same response, same run.
add_executable(bench_playback ${CMAKE_CURRENT_LIST_DIR}/playback/render_bench.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/playback/convolver_bench.cpp)
target_include_directories(bench_playback PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_playback PRIVATE vesk_audio benchmark::benchmark benchmark::benchmark_main)
