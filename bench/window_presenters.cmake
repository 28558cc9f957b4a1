# A 960 x 720 window frame under a private Xvfb, same run: the CPU presenter through MIT-SHM and
# through XPutImage beside the pixel copy alone, and the GPU presenter's frame on lavapipe; each
# against the 16.67 ms budget of a 60 Hz display.
add_executable(bench_window_presenters ${CMAKE_CURRENT_LIST_DIR}/window_presenters/window_presenter_bench.cpp)
target_include_directories(bench_window_presenters PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_window_presenters PRIVATE vesk_app_x11 vesk_testing benchmark::benchmark
                      benchmark::benchmark_main)
