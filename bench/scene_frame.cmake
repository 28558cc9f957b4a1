# Scene frame extraction over 10,000 entities sharing 10 meshes and materials beside a bare walk
# of the same mesh query copying each matrix, same run; and the box-only ray pick beside the bare
# slab test on a ray already in the box's space.
add_executable(bench_scene_frame ${CMAKE_CURRENT_LIST_DIR}/scene_frame/scene_frame_bench.cpp)
target_include_directories(bench_scene_frame PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_frame PRIVATE vesk_render benchmark::benchmark benchmark::benchmark_main)
