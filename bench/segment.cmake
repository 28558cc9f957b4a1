# Segmenter throughput on the speech fixtures, and script/spelling conversion beside plain OpenCC.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_OPENCC REQUIRED IMPORTED_TARGET opencc)
add_executable(bench_segment ${CMAKE_CURRENT_LIST_DIR}/segment/segment_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/segment/spelling_bench.cpp)
target_include_directories(bench_segment PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_segment PRIVATE MURMEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_segment PRIVATE murmel_segment murmel_spelling PkgConfig::BENCH_OPENCC
                                            benchmark::benchmark benchmark::benchmark_main)
