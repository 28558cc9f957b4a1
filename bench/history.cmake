# The statements of one whole utterance (insert, stage updates, live text, two segment rows,
# transcript, cleanup, finish) through the journal, beside the same statements through the
# SQLite C API directly, same file settings, same run.
add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/history/journal_bench.cpp)
target_link_libraries(bench_history PRIVATE murmel_history benchmark::benchmark)
