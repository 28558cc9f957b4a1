# One frame's replay of a particle effect (rate 200, lifetime 2, three forces, 100 s old) beside a
# plain step_particle loop over the same particles and steps, same run: the floor of the replay.
add_executable(bench_fx ${CMAKE_CURRENT_LIST_DIR}/fx/replay_bench.cpp)
target_include_directories(bench_fx PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_fx PRIVATE vesk_fx benchmark::benchmark benchmark::benchmark_main)
