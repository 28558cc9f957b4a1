# The animator's pose (100 joints, 60 keys per track, two layers, one cross-fading) beside a plain
# two-key lerp per joint; a spring-bone step (20 chains of 8 joints, 10 colliders) beside forward
# kinematics alone over the same skeleton. Same run, so the ratios hold on any machine.
add_executable(bench_anim ${CMAKE_CURRENT_LIST_DIR}/anim/anim_bench.cpp)
target_include_directories(bench_anim PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_anim PRIVATE vesk_anim benchmark::benchmark benchmark::benchmark_main)
