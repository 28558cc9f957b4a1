# 1,000 small files imported through the asset server's 4 workers by a fake importer that hashes
# them, beside reading and hashing the same files on one thread (the floor), same run; then the
# same loads from a warm import cache, beside the same floor.
add_executable(bench_assets ${CMAKE_CURRENT_LIST_DIR}/assets/server_import_bench.cpp)
target_include_directories(bench_assets PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_assets PRIVATE vesk_assets benchmark::benchmark benchmark::benchmark_main)
