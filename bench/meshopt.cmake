# The meshopt vertex and index decoders beside libmeshoptimizer 0.18's (the reference library is a
# benchmark oracle only), same streams, same run: 1 million vertices at strides 16 and 32 and
# 1 million triangles, each decoded into a new vector as the importer does and into a block.
add_executable(bench_meshopt ${CMAKE_CURRENT_LIST_DIR}/meshopt/meshopt_bench.cpp)
target_include_directories(bench_meshopt PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_meshopt PRIVATE vesk_assets meshoptimizer benchmark::benchmark benchmark::benchmark_main)
