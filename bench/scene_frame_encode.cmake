# One 1280 x 720 scene frame on lavapipe through scene_frame_encode of 1,000 cube instances with
# the look's post stack, beside the same frame with the capture flag (no post) and an empty
# scene's clear; each encoded, submitted and waited for, alternating in one run: milliseconds per
# frame for the three.
add_executable(bench_scene_frame_encode ${CMAKE_CURRENT_LIST_DIR}/scene_frame_encode/frame_encode_bench.cpp)
target_include_directories(bench_scene_frame_encode PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_frame_encode PRIVATE vesk_gpu_render benchmark::benchmark
                      benchmark::benchmark_main)
