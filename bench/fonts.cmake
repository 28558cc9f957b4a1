# Loading the 19 MB CJK collection on a fresh font file cache, beside reading and FNV-hashing the
# file once; and a family key with the stack's face lookup per call.
add_executable(bench_fonts ${CMAKE_CURRENT_LIST_DIR}/fonts/fonts_bench.cpp)
target_include_directories(bench_fonts PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_fonts PRIVATE vesk_text_fonts benchmark::benchmark)
