# Paint-op lists: clone and frame-to-frame equality of two frames' lists of mixed ops beside memcpy
# and memcmp of as many bytes, same run; items and bytes per second give ops and bytes per second.
add_executable(bench_paint_ops ${CMAKE_CURRENT_LIST_DIR}/paint/paint_op_bench.cpp)
target_include_directories(bench_paint_ops PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_paint_ops PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)

# The three-box blur of a full layer beside six memcpy sweeps of it, same run; bytes per second.
add_executable(bench_blur ${CMAKE_CURRENT_LIST_DIR}/paint/blur_bench.cpp)
target_include_directories(bench_blur PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_blur PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)

# The paint pass over a 4,000-node surface beside cloning its op list (the copy floor), same run,
# against the 16.67 ms frame budget; items per second count nodes.
add_executable(bench_paint_pass ${CMAKE_CURRENT_LIST_DIR}/paint/paint_pass_bench.cpp)
target_include_directories(bench_paint_pass PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_paint_pass PRIVATE vesk_paint benchmark::benchmark benchmark::benchmark_main)
