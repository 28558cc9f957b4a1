# Text insertion: the AT-SPI client library for the focused element and its text.
pkg_check_modules(VESK_INSERTION REQUIRED IMPORTED_TARGET atspi-2 glib-2.0 gobject-2.0)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_INSERTION)
