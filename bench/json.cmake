# The JSON module beside nlohmann-json, same documents, same run: parsing into a value tree and
# writing it (pretty and compact) for a settings-sized document and a generated 10 MB one.
find_package(nlohmann_json 3 REQUIRED)
add_executable(bench_json ${CMAKE_CURRENT_LIST_DIR}/json/json_bench.cpp)
target_include_directories(bench_json PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_json PRIVATE vesk_json nlohmann_json::nlohmann_json benchmark::benchmark
                                         benchmark::benchmark_main)
