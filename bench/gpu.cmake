# 100,000 queue writes of 64 bytes through the GPU wrappers beside the same calls made straight
# through the entry table, same run, on Dawn's Null backend (no pixels, so only the call path is
# measured). Beside them, for information, instance, adapter and device creation per backend,
# the first one in the process (cold) apart from the later ones (warm).
add_executable(bench_gpu ${CMAKE_CURRENT_LIST_DIR}/gpu/queue_write_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/gpu/creation_bench.cpp)
target_include_directories(bench_gpu PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gpu PRIVATE vesk_gpu benchmark::benchmark benchmark::benchmark_main)
