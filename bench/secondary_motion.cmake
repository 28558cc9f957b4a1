# The secondary-motion system's frame of one spring step over a spawned glTF scene (20 chains of 8
# joints, 10 colliders: reading the joints' transforms, the step, writing the rotations) beside the
# spring step alone over the same solver. Same run, so the ratio holds on any machine.
add_executable(bench_secondary_motion ${CMAKE_CURRENT_LIST_DIR}/secondary_motion/secondary_motion_bench.cpp)
target_include_directories(bench_secondary_motion PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_secondary_motion PRIVATE vesk_scene benchmark::benchmark benchmark::benchmark_main)
