# The layout projection of a 10,000-element tree whose styles are 90 % equal (separately built),
# beside a plain recursive copy of the same tree, same run; items per second give ns per element,
# and the counter `interned` the share of elements whose style is a list an earlier element holds
# (the cache keeps 32 styles round robin, so the unique tenth keeps evicting the common one).
add_executable(bench_projection ${CMAKE_CURRENT_LIST_DIR}/projection/projection_bench.cpp)
target_include_directories(bench_projection PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_projection PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
