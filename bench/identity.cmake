# Ids derived per second beside BLAKE3 hashing the same input bytes directly, same run: what the
# derivation adds to the hash (building the input, copying 16 bytes).
add_executable(bench_identity ${CMAKE_CURRENT_LIST_DIR}/identity/derive_bench.cpp)
target_include_directories(bench_identity PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_identity PRIVATE vesk_identity benchmark::benchmark benchmark::benchmark_main)
