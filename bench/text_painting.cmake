# Text painting: the software canvas's draw_ops of a frame of 80 text runs at 1280 × 800, with its
# glyph caches cold and warm, and the share of layout (itemisation and shaping), beside cairo with
# cairo-ft drawing the same glyph ids at the same positions; same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TEXT_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(bench_text_painting ${CMAKE_CURRENT_LIST_DIR}/text_painting/text_frame_bench.cpp)
target_include_directories(bench_text_painting PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_text_painting PRIVATE vesk_paint_software PkgConfig::BENCH_TEXT_CAIRO
                                                  benchmark::benchmark benchmark::benchmark_main)
