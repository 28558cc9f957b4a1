# A texture loaded from a warm import cache (the packed body read back and validated) beside the
# same PNG imported afresh (decoded, mip chain built), each through a fresh server, same run.
add_executable(bench_texture_cache ${CMAKE_CURRENT_LIST_DIR}/texture_cache/texture_cache_bench.cpp)
target_include_directories(bench_texture_cache PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_texture_cache PRIVATE vesk_assets benchmark::benchmark benchmark::benchmark_main)
