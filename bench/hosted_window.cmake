# One frame of a hosted window's world whose shared revision stands still, beside the same world
# and schedule with an empty system in place of the window's, same run: the ratio is the window
# system's cost of one atomic load and one comparison.
add_executable(bench_hosted_window ${CMAKE_CURRENT_LIST_DIR}/hosted_window/linked_frame_bench.cpp)
target_include_directories(bench_hosted_window PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_hosted_window PRIVATE murmel_ui benchmark::benchmark benchmark::benchmark_main)
