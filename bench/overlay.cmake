# A listening overlay over 2 s of frames with the level changing 100 times a second, beside the
# same frames with the level standing still, same run; it reports the meter's rebuilds.
add_executable(bench_overlay ${CMAKE_CURRENT_LIST_DIR}/overlay/overlay_level_bench.cpp)
target_include_directories(bench_overlay PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_overlay PRIVATE murmel_ui benchmark::benchmark benchmark::benchmark_main)
