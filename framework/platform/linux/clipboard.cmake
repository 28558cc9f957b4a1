# The clipboard: XFixes for owner-change notifications, X-Resource for the process behind a
# request, and the PNG and TIFF libraries for pasteboard images.
pkg_check_modules(VESK_CLIPBOARD REQUIRED IMPORTED_TARGET x11 xfixes xres libpng libtiff-4)
target_link_libraries(vesk_platform_linux PUBLIC PkgConfig::VESK_CLIPBOARD)
