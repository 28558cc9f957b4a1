# The layout animator over a 5,000-node laid-out tree with 500 motion-carrying nodes, once at rest
# and once with 200 channels running, beside a bare depth-first walk that reads property 90 of
# every node (the floor), same run. It links the allocation counter to report allocations per
# frame. Beside it, a screen host over a 2,000-node page with no transition running against the
# two page clones each frame takes for the screen's snapshots (the floor).
add_executable(bench_motion ${CMAKE_CURRENT_LIST_DIR}/motion/layout_animator_bench.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/motion/screen_host_bench.cpp)
target_include_directories(bench_motion PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_motion PRIVATE vesk_ui vesk_testing_alloc benchmark::benchmark benchmark::benchmark_main)
