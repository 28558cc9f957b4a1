# The packed model body written and read beside a memcpy of its bytes, and the packed model file's
# 32-byte vertex stream decoded, all for a million vertices in one run.
add_executable(bench_packed_model ${CMAKE_CURRENT_LIST_DIR}/packed_model/packed_model_bench.cpp)
target_include_directories(bench_packed_model PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_packed_model PRIVATE vesk_assets benchmark::benchmark benchmark::benchmark_main)
