# The interface-text lookup beside a plain hash map of the same texts, and the Taiwan conversion
# beside OpenCC converting the same catalog texts directly, same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)
add_executable(bench_i18n ${CMAKE_CURRENT_LIST_DIR}/i18n/interface_text_bench.cpp)
target_include_directories(bench_i18n PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_i18n PRIVATE murmel_i18n PkgConfig::OPENCC benchmark::benchmark benchmark::benchmark_main)
