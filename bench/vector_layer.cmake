# The vector layer's prepare of the 47 built-in icons at 24 px on lavapipe, cold (every path
# tessellated) and warm (cache hits, every icon moved), beside tessellate_fill of the same
# outlines alone. Same run. Time per frame.
add_executable(bench_vector_layer ${CMAKE_CURRENT_LIST_DIR}/vector_layer/prepare_bench.cpp)
target_include_directories(bench_vector_layer PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_vector_layer PRIVATE vesk_gpu_render vesk_paint benchmark::benchmark
                                                 benchmark::benchmark_main)
