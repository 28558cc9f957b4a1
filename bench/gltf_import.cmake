# The glTF import of a generated ~50 MB GLB beside tinygltf loading the same bytes from memory (a
# rough baseline: it neither optimises nor converts), and the same model as a packed model file
# beside its GLB import, each pair timed in turn in one run.
find_package(TinyGLTF REQUIRED)
add_executable(bench_gltf_import ${CMAKE_CURRENT_LIST_DIR}/gltf_import/gltf_import_bench.cpp)
target_include_directories(bench_gltf_import PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gltf_import PRIVATE vesk_assets TinyGLTF::TinyGLTF benchmark::benchmark
                                                benchmark::benchmark_main)
