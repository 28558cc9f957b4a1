# Line break opportunities and grapheme iteration of the text module over 1 MB of mixed Latin,
# CJK, Thai and emoji text, beside ICU 72's line and character BreakIterator over the same UTF-8
# text, same run.
find_package(ICU COMPONENTS uc REQUIRED)
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/text/unicode_bench.cpp)
target_include_directories(bench_text PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_text PRIVATE vesk_text ICU::uc benchmark::benchmark benchmark::benchmark_main)
