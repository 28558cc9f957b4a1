# 10,000 transform and light values read the way a scene document's components are (decode,
# write back, compare keys, check, wrap) beside the typed decode alone into the same records, same
# run: the ratio is what the write-back comparison costs.
add_executable(bench_scene_components ${CMAKE_CURRENT_LIST_DIR}/scene/component_read_bench.cpp)
target_include_directories(bench_scene_components PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_scene_components PRIVATE vesk_scene benchmark::benchmark benchmark::benchmark_main)
