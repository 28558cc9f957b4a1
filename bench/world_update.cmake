# One world update: a dictation window's world with ten host events, and a world of 10,000
# transformed entities, half of them moving, each beside a hand-written loop that folds the same
# events or copies the same transforms into plain history arrays, same run.
add_executable(bench_world_update ${CMAKE_CURRENT_LIST_DIR}/world_update/world_update_bench.cpp)
target_include_directories(bench_world_update PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_world_update PRIVATE murmel_ui vesk_app benchmark::benchmark benchmark::benchmark_main)
