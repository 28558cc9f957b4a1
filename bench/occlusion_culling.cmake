# A 1280 x 720 scene frame on lavapipe of 5,000 boxes, 4,500 of them behind a wall, with GPU
# occlusion culling beside the same frame without it; each encoded, submitted and waited for,
# alternating in one run: milliseconds per frame and the triangles drawn for both.
add_executable(bench_occlusion_culling ${CMAKE_CURRENT_LIST_DIR}/occlusion_culling/occlusion_culling_bench.cpp)
target_include_directories(bench_occlusion_culling PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_occlusion_culling PRIVATE vesk_gpu_render benchmark::benchmark
                      benchmark::benchmark_main)
