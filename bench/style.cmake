# The text form of style values: the float writer beside std::to_chars (shortest) on the same
# values, same run, and a whole BoxStyle and an effect list; items per second give ns per value.
add_executable(bench_style ${CMAKE_CURRENT_LIST_DIR}/style/text_form_bench.cpp)
target_include_directories(bench_style PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_style PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)

# The style property list against a flat array of 96 slots, same run: get of a present and an
# absent id, a setter, an equal update, a copy. It links the allocation counter to report
# allocations per read.
add_executable(bench_style_list ${CMAKE_CURRENT_LIST_DIR}/style/style_list_bench.cpp)
target_include_directories(bench_style_list PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_style_list PRIVATE vesk_ui vesk_testing_alloc benchmark::benchmark benchmark::benchmark_main)
