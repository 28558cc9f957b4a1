# The real program's CPU per second at rest (the first run's window shown, nothing changing)
# beside its CPU per second while the pointer moves over that window, so that each second draws
# at the display's rate; same run, same private Xvfb. The ratio is what rest saves.
add_executable(bench_program_idle ${CMAKE_CURRENT_LIST_DIR}/program_idle/program_idle_bench.cpp)
target_include_directories(bench_program_idle PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_program_idle PRIVATE MURMEL_BINARY="$<TARGET_FILE:murmel>")
add_dependencies(bench_program_idle murmel)
target_link_libraries(bench_program_idle PRIVATE vesk_testing vesk_platform_linux fmt::fmt benchmark::benchmark
                      benchmark::benchmark_main)
