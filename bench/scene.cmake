# Planning and spawning a 10,000-node balanced scene document (two components per node) beside a
# hand-written loop that spawns the same entities and inserts the same values through the World.
add_executable(bench_scene ${CMAKE_CURRENT_LIST_DIR}/scene/spawn_bench.cpp)
target_include_directories(bench_scene PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene PRIVATE vesk_scene benchmark::benchmark benchmark::benchmark_main)
