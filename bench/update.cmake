# Applying a full update package of about 64 MiB beside its floor (the same frames decompressed,
# hashed and written directly), and the artifact check beside BLAKE3 plus the Ed25519 check
# called directly, in the same run.
add_executable(bench_update ${CMAKE_CURRENT_LIST_DIR}/update/update_package_bench.cpp)
target_include_directories(bench_update PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_update PRIVATE vesk_update benchmark::benchmark benchmark::benchmark_main)
