# The per-frame accessibility export of an unchanged 5,000-node window (snapshot, comparison with
# the published one, no publish) beside building the same snapshot alone (the floor), same run:
# the difference is what the comparison and the flags cost.
add_executable(bench_accessibility ${CMAKE_CURRENT_LIST_DIR}/accessibility/accessibility_export_bench.cpp)
target_include_directories(bench_accessibility PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_accessibility PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
