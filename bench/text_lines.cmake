# Wrapping 10 KB of mixed prose into display lines at 300 points, greedy and balanced, beside a
# greedy wrap on ICU 72's line BreakIterator with the same text measure, same run; and the balanced wrap
# beside the greedy one, alternating, with the font-less estimate and with the Noto faces.
find_package(ICU COMPONENTS uc REQUIRED)
add_executable(bench_text_lines ${CMAKE_CURRENT_LIST_DIR}/text_lines/wrap_bench.cpp)
target_include_directories(bench_text_lines PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_text_lines PRIVATE vesk_ui vesk_text_fonts ICU::uc benchmark::benchmark benchmark::benchmark_main)
