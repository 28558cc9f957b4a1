# One run of the settings watch after a one-character edit of a watched text Signal, beside its
# limit: a plain copy of the same Settings record and one equality test, same run.
add_executable(bench_settings_watch ${CMAKE_CURRENT_LIST_DIR}/settings_watch/settings_watch_bench.cpp)
target_include_directories(bench_settings_watch PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_settings_watch PRIVATE murmel_ui benchmark::benchmark benchmark::benchmark_main)
