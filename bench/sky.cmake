# The stylised sky's CPU radiance (the rule the image-based lighting fill runs) over the
# 6 x 64 x 64 directions of a cube's faces, with 16 clouds beside none, same run.
add_executable(bench_sky ${CMAKE_CURRENT_LIST_DIR}/sky/sky_radiance_bench.cpp)
target_include_directories(bench_sky PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_sky PRIVATE vesk_render benchmark::benchmark benchmark::benchmark_main)
