# The post stack's later effects on lavapipe at 1280 x 720 (the upscaler from 640 x 360, motion
# blur, depth of field, ambient occlusion), each beside one full-screen copy pass of its output
# size in the same run: milliseconds per frame for both and their ratio.
add_executable(bench_post_effects ${CMAKE_CURRENT_LIST_DIR}/post_effects/post_effects_bench.cpp)
target_include_directories(bench_post_effects PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_post_effects PRIVATE vesk_gpu_render benchmark::benchmark benchmark::benchmark_main)
