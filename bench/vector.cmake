# rasterize_path beside cairo filling the same paths into an image surface, same run: the 47
# built-in icons at 24 px, and one path covering a 1280 x 800 target. Time per path.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(bench_vector ${CMAKE_CURRENT_LIST_DIR}/vector/rasterize_bench.cpp)
target_include_directories(bench_vector PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_vector PRIVATE vesk_paint vesk_vector PkgConfig::BENCH_CAIRO benchmark::benchmark
                                           benchmark::benchmark_main)
