# The Secret Service through libsecret (which brings GIO, used for our own bus connections too).
pkg_check_modules(VESK_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1 gio-2.0)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_LIBSECRET)
