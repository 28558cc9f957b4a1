# Geometry conversion of a 10,000-element tree (one in ten carrying a template) beside a plain
# recursive copy of the same tree, same run; items per second give ns per element.
add_executable(bench_element_geometry ${CMAKE_CURRENT_LIST_DIR}/element/geometry_bench.cpp)
target_include_directories(bench_element_geometry PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_element_geometry PRIVATE vesk_ui benchmark::benchmark benchmark::benchmark_main)
