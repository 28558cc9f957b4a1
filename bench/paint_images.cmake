# A first frame naming 200 PNG icons, resolved through a fresh default asset server (its workers
# import, the frame thread pumps and inserts) until every icon is in a software canvas's store,
# beside reading and decoding the same files one by one on one thread, same run.
add_executable(bench_paint_images ${CMAKE_CURRENT_LIST_DIR}/paint_images/paint_images_bench.cpp)
target_include_directories(bench_paint_images PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_paint_images PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
