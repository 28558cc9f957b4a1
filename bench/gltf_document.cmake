# Reading a generated glTF document of about 5 MB into its records, beside nlohmann-json parsing the
# same text into its own tree, both timed in turn in one run.
find_package(nlohmann_json 3 REQUIRED)
add_executable(bench_gltf_document ${CMAKE_CURRENT_LIST_DIR}/gltf_document/gltf_document_bench.cpp)
target_include_directories(bench_gltf_document PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gltf_document PRIVATE vesk_assets nlohmann_json::nlohmann_json benchmark::benchmark
                                                  benchmark::benchmark_main)
