# Surface frame production of a 960 x 720 window on the CPU: an unchanged frame (the raster
# reused) beside a memcmp of two canvas-sized buffers, and a frame with one changed op (drawn,
# damage scanned, counted and digested) beside BLAKE3 over the buffer plus that memcmp, same run.
add_executable(bench_surface_frame ${CMAKE_CURRENT_LIST_DIR}/surface_frame/surface_frame_bench.cpp)
target_include_directories(bench_surface_frame PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_surface_frame PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
