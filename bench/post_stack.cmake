# One 1280 x 720 frame through the post stack on lavapipe (prepare, then the resolve graph with
# auto-exposure, bloom and FXAA, executed and waited for) beside one full-screen copy pass of the
# same size, same run and device: milliseconds per frame for both and their ratio.
add_executable(bench_post_stack ${CMAKE_CURRENT_LIST_DIR}/post_stack/post_resolve_bench.cpp)
target_include_directories(bench_post_stack PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_post_stack PRIVATE vesk_gpu_render benchmark::benchmark benchmark::benchmark_main)
