# X11 with XInput 2 raw events (the shortcut listener sees every key) and XTest (the application's
# own key events).
pkg_check_modules(VESK_X11 REQUIRED IMPORTED_TARGET x11 xi xtst)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_X11)
