# The animator system over 200 skinned characters of 50 joints (one looping clip of 60 keys per
# track, each character at its own phase) beside sampling the same poses without the world, timed
# in turn in one run.
add_executable(bench_animator_system ${CMAKE_CURRENT_LIST_DIR}/animator_system/animator_system_bench.cpp)
target_include_directories(bench_animator_system PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_animator_system PRIVATE vesk_scene benchmark::benchmark benchmark::benchmark_main)
