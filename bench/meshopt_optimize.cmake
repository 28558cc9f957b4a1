# The mesh reordering passes beside libmeshoptimizer 0.18's three passes (the reference library is
# a benchmark oracle only) on the same shuffled grid of 1 million triangles, with the ACMR of a
# 16-entry FIFO for each result.
add_executable(bench_meshopt_optimize ${CMAKE_CURRENT_LIST_DIR}/meshopt/optimize_bench.cpp)
target_include_directories(bench_meshopt_optimize PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_meshopt_optimize PRIVATE vesk_assets meshoptimizer benchmark::benchmark
                      benchmark::benchmark_main)
