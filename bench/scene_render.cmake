# One frame of a 3D world's scene-render systems over 200 spawned, unchanging models, beside the
# same frame of the same world without them, timed in turn in one run.
add_executable(bench_scene_render ${CMAKE_CURRENT_LIST_DIR}/scene_render/scene_render_bench.cpp)
target_include_directories(bench_scene_render PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_render PRIVATE vesk_app_scene benchmark::benchmark benchmark::benchmark_main)
