# A node-cache hit on a 1,000-node laid-out subtree beside a plain recursive copy of the same
# subtree, same run: a hit should cost about one copy (and one walk to move it).
add_executable(bench_layout_node_cache ${CMAKE_CURRENT_LIST_DIR}/layout/node_cache_bench.cpp)
target_include_directories(bench_layout_node_cache PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_layout_node_cache PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
