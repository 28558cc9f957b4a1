# The per-frame surface build on about 50 and about 4,000 nodes (depth up to 30): unchanged, with
# one colour change and resized, in µs and allocations per node beside the 16.67 ms frame budget.
add_executable(bench_surface_layout ${CMAKE_CURRENT_LIST_DIR}/layout/surface_layout_bench.cpp)
target_include_directories(bench_surface_layout PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_surface_layout PRIVATE vesk_ui vesk_testing_alloc benchmark::benchmark
                      benchmark::benchmark_main)
