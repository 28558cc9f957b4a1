# 10,000 characters typed into a bound window text field, each written back into its element by
# name, beside the same keys applied to a text editor alone (the floor), same run.
add_executable(bench_window_text ${CMAKE_CURRENT_LIST_DIR}/window_text/typing_bench.cpp)
target_include_directories(bench_window_text PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_window_text PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
