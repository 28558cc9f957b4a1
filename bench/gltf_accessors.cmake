# Accessor reads over 10 million elements beside the plainest code doing the same work, same run: a
# packed float VEC3 accessor against memcpy of its bytes, and a strided normalised 16-bit VEC4 one
# against a hand-written conversion loop.
add_executable(bench_gltf_accessors ${CMAKE_CURRENT_LIST_DIR}/gltf_accessors/accessor_read_bench.cpp)
target_include_directories(bench_gltf_accessors PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gltf_accessors PRIVATE vesk_assets benchmark::benchmark benchmark::benchmark_main)
