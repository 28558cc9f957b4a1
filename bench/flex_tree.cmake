# A flex tree of 1,000 and 10,000 nodes (a column of rows of fixed-height boxes) through the retained
# surface build: laid out fresh, again with one leaf's width changed, and again unchanged. Each
# incremental row prints its time over a fresh layout of the same tree measured in the same run.
add_executable(bench_flex_tree ${CMAKE_CURRENT_LIST_DIR}/flex_tree/flex_tree_bench.cpp)
target_include_directories(bench_flex_tree PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_flex_tree PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
