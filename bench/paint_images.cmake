# Paint-image resolution of a settled 10,000-op frame naming 50 images, beside collecting the
# names and asking the sink once per name (the floor), same run.
add_executable(bench_paint_images ${CMAKE_CURRENT_LIST_DIR}/paint_images/resolve_paint_images_bench.cpp)
target_include_directories(bench_paint_images PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_paint_images PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
