# A paragraph of 1,000 Latin or CJK characters wrapped at 400 px in 16 px Noto Sans through the
# measuring font stack, beside HarfBuzz shaping it once, ICU 72's line BreakIterator and a greedy
# fill over the shaped advances, alternating in the same run.
find_package(ICU COMPONENTS uc REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PARAGRAPH_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
add_executable(bench_paragraph_wrap ${CMAKE_CURRENT_LIST_DIR}/paragraph_wrap/paragraph_bench.cpp)
target_include_directories(bench_paragraph_wrap PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_paragraph_wrap PRIVATE vesk_ui vesk_text_fonts ICU::uc PkgConfig::BENCH_PARAGRAPH_HARFBUZZ
                      benchmark::benchmark)
