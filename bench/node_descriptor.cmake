# Rebuilding the descriptors of an unchanged 4,000-node projection beside FNV-1a alone over as many
# bytes as its signature texts, and geometry projection beside a plain copy of the same tree, same
# run; items per second give ns per node.
add_executable(bench_node_descriptor ${CMAKE_CURRENT_LIST_DIR}/descriptor/node_descriptor_bench.cpp)
target_include_directories(bench_node_descriptor PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_node_descriptor PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
