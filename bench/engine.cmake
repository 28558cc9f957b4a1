# The engine's own work from the key release to the inserted text, against speech and cleanup
# services that answer at once, split into the recording sync, the history writes, the cleanup
# rules and the insertion; beside one fsync on the same disk in the same run, the floor below
# which the release cannot go.
add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine/release_bench.cpp)
target_include_directories(bench_engine PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_engine PRIVATE murmel_engine benchmark::benchmark)
