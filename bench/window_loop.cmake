# The windowed loop's schedule under the X11 loop on a private Xvfb, each over 10 s of real time:
# how often a loop whose windows are all hidden wakes (limit: 4 per second per window), and the
# intervals between the redraws of one drawable paced window against its 16,666,667 ns interval
# (mean and 99th-percentile deviation).
add_executable(bench_window_loop ${CMAKE_CURRENT_LIST_DIR}/window_loop/window_loop_bench.cpp)
target_include_directories(bench_window_loop PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_window_loop PRIVATE vesk_app_x11 vesk_testing benchmark::benchmark benchmark::benchmark_main)
