# Colour resolution: a palette token beside the surface fill of a built-in token (a whole role
# style built per lookup) and of a theme-map token, same run; items per second give ns per lookup.
add_executable(bench_theme ${CMAKE_CURRENT_LIST_DIR}/theme/color_resolution_bench.cpp)
target_include_directories(bench_theme PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_theme PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
