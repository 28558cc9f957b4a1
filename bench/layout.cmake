# A node-cache hit on a 1,000-node laid-out subtree beside a plain recursive copy of the same
# subtree, same run: a hit should cost about one copy (and one walk to move it).
add_executable(bench_layout_node_cache ${CMAKE_CURRENT_LIST_DIR}/layout/node_cache_bench.cpp)
target_include_directories(bench_layout_node_cache PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_layout_node_cache PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)

# A 4,000-node tree of rows, columns, wrap rows and stacks through the real container passes, with
# a fresh cache and again served by the cache, in µs per node beside the 16.67 ms frame budget.
add_executable(bench_layout_flow ${CMAKE_CURRENT_LIST_DIR}/layout/flow_layout_bench.cpp)
target_include_directories(bench_layout_flow PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_layout_flow PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
# A 1,000-row list (a label, a button and an icon a row) through the text, leaf and flex passes with
# a fresh cache, beside the 16.67 ms frame budget, with the width cache's hit rate.
add_executable(bench_layout_leaves ${CMAKE_CURRENT_LIST_DIR}/layout/leaf_layout_bench.cpp)
target_include_directories(bench_layout_leaves PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_layout_leaves PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
