# One window's whole frame under the X11 loop on a private Xvfb: an unchanged 960 x 720 window on
# an in-process CPU presenter, against frame production alone for the same window in the same run.
add_executable(bench_window_frame ${CMAKE_CURRENT_LIST_DIR}/window_frame/window_frame_bench.cpp)
target_include_directories(bench_window_frame PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_window_frame PRIVATE vesk_app_x11 vesk_testing benchmark::benchmark benchmark::benchmark_main)
