# A caret blink on the General page of the main window beside a whole frame of the same page, on
# the CPU presenter (the retained raster and the present's conversion) and on the GPU (headless
# frames on the software Vulkan driver), same run; `blink_over_full` is the blink's share.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CARET_BLINK_PNG REQUIRED IMPORTED_TARGET libpng)
add_executable(bench_caret_blink ${CMAKE_CURRENT_LIST_DIR}/caret_blink/caret_blink_bench.cpp)
target_include_directories(bench_caret_blink PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_caret_blink PRIVATE murmel_ui vesk_app vesk_gpu_render PkgConfig::BENCH_CARET_BLINK_PNG
                      benchmark::benchmark benchmark::benchmark_main)
