# One frame's draw preparation of 10,000 instances over 50 meshes with two camera layers on the
# Null device, beside its floor in the same run: the gathering and batching of the same list alone
# (the main view and both layers, no uploads, no frame blocks); microseconds for both.
add_executable(bench_scene_draws_prepare ${CMAKE_CURRENT_LIST_DIR}/scene_draws_prepare/prepare_bench.cpp)
target_include_directories(bench_scene_draws_prepare PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_draws_prepare PRIVATE vesk_gpu_render benchmark::benchmark
                      benchmark::benchmark_main)
