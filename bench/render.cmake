# The nine render queries brought up to date on an unchanged world of 1,000 archetypes, beside one
# single-term plan of the same world (the ECS plan benchmark's shape), same run; and the skin
# influence reduction over 100,000 vertices beside a plain std::partial_sort loop.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/render/scene_bench.cpp)
target_include_directories(bench_render PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_render PRIVATE vesk_render benchmark::benchmark benchmark::benchmark_main)
