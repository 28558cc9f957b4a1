# The semantics build of a 5,000-node laid-out tree beside a depth-first walk that copies every key
# of the same tree (the floor: a build must at least visit and copy each ID), same run.
add_executable(bench_semantics ${CMAKE_CURRENT_LIST_DIR}/semantics/semantics_bench.cpp)
target_include_directories(bench_semantics PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_semantics PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
