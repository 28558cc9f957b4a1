# Merging and validating a 500-pass chain of view-surface work beside a plain loop over the same
# passes and accesses (the floor), same run: what the ordered maps, the walk and the hazard pairs
# cost over touching each record once.
add_executable(bench_view_surface ${CMAKE_CURRENT_LIST_DIR}/view_surface/graph_bench.cpp)
target_include_directories(bench_view_surface PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_view_surface PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
