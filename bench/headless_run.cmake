# A stepped headless run of 1,000 frames over an empty UI beside 1,000 direct pump-and-frame calls
# on the same kind of product root, same run: the difference is what the run entry's loop, its
# surface set-up and the empty GPU frame add.
add_executable(bench_headless_run ${CMAKE_CURRENT_LIST_DIR}/headless_run/headless_run_bench.cpp)
target_include_directories(bench_headless_run PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_headless_run PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
