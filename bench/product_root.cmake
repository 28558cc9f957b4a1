# The host's per-frame resource sync into 8 hosted worlds, beside inserting the same five
# resources into the same worlds directly through the World API (the floor), same run.
add_executable(bench_product_root ${CMAKE_CURRENT_LIST_DIR}/product_root/host_sync_bench.cpp)
target_include_directories(bench_product_root PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_product_root PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
