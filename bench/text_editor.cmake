# The text editor's typing and deleting in a 1 MB text, near the last edit and after a far caret
# jump, beside std::string insert and erase at the same offsets; and grapheme boundary queries next
# to the gap beside ICU 72's character BreakIterator over the joined text, same run; and the UTF-16
# offset of the end of a 1 MB mixed-script text beside ICU's u_strFromUTF8 length preflight.
find_package(ICU COMPONENTS uc REQUIRED)
add_executable(bench_text_editor ${CMAKE_CURRENT_LIST_DIR}/text_editor/editing_bench.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/text_editor/utf16_offset_bench.cpp)
target_include_directories(bench_text_editor PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_text_editor PRIVATE vesk_ui ICU::uc benchmark::benchmark benchmark::benchmark_main)
