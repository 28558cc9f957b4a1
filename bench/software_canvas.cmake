# The software canvas's draw_ops of a frame of shape ops, beside cairo drawing the same shapes and
# a memset of the frame; its layer work (a crossfade, a blurred layer) beside writing and reading
# two layer buffers; same run. Time per frame and per pixel. Per-shape paths (gradient, rounded
# rectangles, cubic paths, strokes, a bilinear image) beside cairo, with the ratio of the times.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CANVAS_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(bench_software_canvas ${CMAKE_CURRENT_LIST_DIR}/software_canvas/draw_ops_bench.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/software_canvas/layers_bench.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/software_canvas/shapes_bench.cpp)
target_include_directories(bench_software_canvas PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_software_canvas PRIVATE vesk_paint_software vesk_vector PkgConfig::BENCH_CANVAS_CAIRO
                                                    benchmark::benchmark benchmark::benchmark_main)
