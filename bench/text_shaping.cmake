# Itemising and shaping 1 KB paragraphs (Latin; with emoji; CJK; Hebrew with Latin) beside HarfBuzz
# shaping the same text with one face in the same run; and a cached face match per call.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TEXT_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
add_executable(bench_text_shaping ${CMAKE_CURRENT_LIST_DIR}/text_shaping/shaping_bench.cpp)
target_include_directories(bench_text_shaping PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_text_shaping PRIVATE vesk_text_fonts PkgConfig::BENCH_TEXT_HARFBUZZ benchmark::benchmark)
