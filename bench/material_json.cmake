# 10,000 materials with every extension read from and written to JSON text, beside parsing and
# writing the same text through the value tree alone (the floor), same run.
add_executable(bench_material_json ${CMAKE_CURRENT_LIST_DIR}/material_json/material_json_bench.cpp)
target_include_directories(bench_material_json PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_material_json PRIVATE vesk_render vesk_json benchmark::benchmark benchmark::benchmark_main)
