# One translated text with a plural per call: the Localizer serving a cached source message and a
# catalog translation, beside ICU's MessageFormat (its older pattern syntax) formatting the same
# message from a pattern it parsed once, same run.
find_package(ICU COMPONENTS uc i18n REQUIRED)
add_executable(bench_locale ${CMAKE_CURRENT_LIST_DIR}/locale/message_bench.cpp)
target_include_directories(bench_locale PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_locale PRIVATE vesk_locale ICU::i18n ICU::uc benchmark::benchmark
                                           benchmark::benchmark_main)
