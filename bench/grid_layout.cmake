# A 1,000-item grid laid out with a fresh node cache each time (every item is laid out up to three
# times), reported against the 16.67 ms frame budget.
add_executable(bench_grid_layout ${CMAKE_CURRENT_LIST_DIR}/layout/grid_layout_bench.cpp)
target_include_directories(bench_grid_layout PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_grid_layout PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
