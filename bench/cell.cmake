# A 16 MiB world-cell import (frame, checksum, decoding, checks) beside its checksum alone and
# BLAKE3 over the same bytes, same run: what decoding adds to one pass over the file, and how the
# damage check compares with a cryptographic hash.
add_executable(bench_cell ${CMAKE_CURRENT_LIST_DIR}/cell/cell_import_bench.cpp)
target_include_directories(bench_cell PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_cell PRIVATE vesk_assets vesk_blake3 benchmark::benchmark benchmark::benchmark_main)
