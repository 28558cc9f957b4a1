# The deterministic cleanup pipeline (vocabulary, text rules with script and spelling) per call,
# beside the libraries it stands on (OpenCC, ICU) doing one pass over the same text.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_RULES_OPENCC REQUIRED IMPORTED_TARGET opencc)
find_package(ICU COMPONENTS uc REQUIRED)
add_executable(bench_rules ${CMAKE_CURRENT_LIST_DIR}/rules/pipeline_bench.cpp)
target_link_libraries(bench_rules PRIVATE murmel_rules murmel_vocab murmel_spelling
                      PkgConfig::BENCH_RULES_OPENCC ICU::uc benchmark::benchmark)
