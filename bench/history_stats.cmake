# One refresh of the history and insights pages over 100,000 generated rows, beside the same
# statements run by the sqlite3 shell on the same file in the same run; the query plan of every
# statement is recorded in the benchmark context.
add_executable(bench_history_stats ${CMAKE_CURRENT_LIST_DIR}/history_stats/history_stats_bench.cpp)
target_link_libraries(bench_history_stats PRIVATE murmel_history benchmark::benchmark)
