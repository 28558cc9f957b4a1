# MeshStore::insert_static of a 200,000-vertex mesh (packing, outline normals and the upload to a
# Null-backend device) beside a plain copy of the mesh's source bytes into a vector; vertices per
# second for both, in the same run.
add_executable(bench_mesh_store ${CMAKE_CURRENT_LIST_DIR}/mesh_store/insert_static_bench.cpp)
target_include_directories(bench_mesh_store PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_mesh_store PRIVATE vesk_gpu_render benchmark::benchmark benchmark::benchmark_main)
