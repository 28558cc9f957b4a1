# One frame's render graph of 40 passes over 30 resources with empty bodies, compiled and executed,
# beside the floor: the same 40 bodies called directly in order. Same run, same device.
add_executable(bench_render_graph ${CMAKE_CURRENT_LIST_DIR}/render_graph/render_graph_bench.cpp)
target_include_directories(bench_render_graph PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_render_graph PRIVATE vesk_gpu_render benchmark::benchmark benchmark::benchmark_main)
