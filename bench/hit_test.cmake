# Hit testing a 10,000-node laid-out tree beside a plain rectangle walk of the same tree, same
# run: the gap is what the style reads, the inverse transforms and the ordering cost per node.
add_executable(bench_hit_test ${CMAKE_CURRENT_LIST_DIR}/hit_test/hit_test_bench.cpp)
target_include_directories(bench_hit_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_hit_test PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
