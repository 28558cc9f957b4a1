# Text insertion: the AT-SPI client library for the focused element and its text.
pkg_check_modules(VESK_INSERTION REQUIRED IMPORTED_TARGET atspi-2 glib-2.0 gobject-2.0)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_INSERTION)

# The tests' GTK 3 window with a text and a password entry, beside the test executable.
pkg_check_modules(VESK_GTK3 IMPORTED_TARGET gtk+-3.0)
if(VESK_GTK3_FOUND)
  add_executable(murmel_gtk_fields ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/gtk_fields.cpp)
  target_link_libraries(murmel_gtk_fields PRIVATE PkgConfig::VESK_GTK3)
  set_target_properties(murmel_gtk_fields PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  cmake_language(DEFER CALL add_dependencies vesk_platform_linux_tests murmel_gtk_fields)
endif()
