# The element tree hash of a 4,000-node tree beside SipHash-1-3 over as many bytes in one buffer,
# same run: the difference is the cost of walking the tree and reading its styles.
add_executable(bench_element_tree_hash ${CMAKE_CURRENT_LIST_DIR}/tree_hash/element_tree_hash_bench.cpp)
target_include_directories(bench_element_tree_hash PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_element_tree_hash PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
