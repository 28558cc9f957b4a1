# Spawning a generated glTF model of 1,000 nodes and 200 meshes under 100 requesting entities (the
# first run, with render components, and an unchanged run) beside spawn_document of the converted
# scene document alone, timed in turn in one run.
add_executable(bench_gltf_spawn ${CMAKE_CURRENT_LIST_DIR}/gltf_spawn/gltf_spawn_bench.cpp)
target_include_directories(bench_gltf_spawn PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gltf_spawn PRIVATE vesk_scene benchmark::benchmark benchmark::benchmark_main)
