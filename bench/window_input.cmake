# 10,000 pointer moves through the window input translation and the host dispatch over a 2,000-node
# document, beside hit testing the same points alone (the floor), same run.
add_executable(bench_window_input ${CMAKE_CURRENT_LIST_DIR}/window_input/pointer_moves_bench.cpp)
target_include_directories(bench_window_input PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_window_input PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
