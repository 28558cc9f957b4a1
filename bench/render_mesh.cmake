# The GPU mesh conversion of a 1,000,000-vertex indexed mesh with UVs and colours, beside copying
# the same streams into the interleaved layout alone, same run: what the checks, the tangents and
# the colour packing cost over the copy that any conversion needs.
add_executable(bench_render_mesh ${CMAKE_CURRENT_LIST_DIR}/render_mesh/mesh_conversion_bench.cpp)
target_include_directories(bench_render_mesh PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_render_mesh PRIVATE vesk_render benchmark::benchmark benchmark::benchmark_main)
