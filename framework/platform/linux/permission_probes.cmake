# The Input Monitoring probe asks the X11 display for XInput 2; the Accessibility probe uses GIO,
# which the Secret Service's packages bring.
pkg_check_modules(VESK_XI_PROBE REQUIRED IMPORTED_TARGET x11 xi)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_XI_PROBE)
