# A main-queue round trip from another thread under the X11 loop (post, eventfd wake, poll, run,
# hand back) beside the floor of any such hand-over: a condition-variable ping-pong between two
# plain threads. Both report microseconds per call; the loop runs on a private Xvfb.
add_executable(bench_shell_x11 ${CMAKE_CURRENT_LIST_DIR}/shell_x11/main_queue_bench.cpp)
target_include_directories(bench_shell_x11 PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_shell_x11 PRIVATE vesk_app_x11 vesk_testing benchmark::benchmark benchmark::benchmark_main)
