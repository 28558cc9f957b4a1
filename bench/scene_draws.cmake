# One frame's gathering and batching of 10,000 instances over 50 meshes and 20 materials, beside its
# floor in the same run: a plain std::stable_sort of 10,000 (key, index) pairs and one pass writing
# 10,000 64-byte rows; microseconds for both.
add_executable(bench_scene_draws ${CMAKE_CURRENT_LIST_DIR}/scene_draws/gather_batch_bench.cpp)
target_include_directories(bench_scene_draws PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_draws PRIVATE vesk_gpu_render benchmark::benchmark benchmark::benchmark_main)
