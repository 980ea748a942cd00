# Installing the ticker like any desktop program, and its Debian package.
#
# `cmake --install build [--prefix DIR]` lays out, under the prefix:
#   bin/vornic-ticker                                  the program
#   share/applications/vornic-ticker.desktop           its menu entry
#   share/icons/hicolor/NxN/apps/vornic-ticker.png     its icon, 16 to 128 pixels
#   share/metainfo/example.vornic.ticker.metainfo.xml  what software centres show of it
#   share/man/man1/vornic-ticker.1.gz                  its manual page
#   share/doc/vornic-ticker/copyright, changelog.gz    its copyright and its history
# The menu entry beside the `bin` folder is how the program knows that it is an installed
# copy: it then keeps each user's files in the user's data folder, never beside itself.
#
# `cpack -G DEB` in the build folder (or `cmake --build build --target package`) makes a
# Debian package of the same files, vornic-ticker_VERSION_ARCH.deb, that lintian passes.
#
# The program and its libraries are built hardened as Debian builds its packages (the flags of
# `dpkg-buildflags` with hardening=+all, and the stack-clash and control-flow protection that
# later Debian releases add to them) in every optimised build on Linux.
include(GNUInstallDirs)

set(TICKER_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TICKER_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(TICKER_APPSTREAM_ID example.vornic.ticker)

# --- hardening -------------------------------------------------------------------------------
# Fortified string and memory functions, the stack protector and stack-clash probes, control-
# flow protection where the processor has it, format strings checked, and relocations read-only
# and bound at start (-z relro -z now). Not with the sanitizers, which bring checks of their
# own, and not in the Windows build, whose linker has no such options.
function(ticker_harden target)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_definitions(${target} PRIVATE "$<${optimised}:_FORTIFY_SOURCE=2>")
  target_compile_options(${target} PRIVATE
    "$<${optimised}:-fstack-protector-strong;-fstack-clash-protection;-Wformat;-Werror=format-security>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    target_compile_options(${target} PRIVATE "$<${optimised}:-fcf-protection>")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
  endif()
endfunction()

if(NOT WIN32 AND NOT TICKER_SANITIZE AND NOT TICKER_BUILD_FUZZERS)
  # Every library and program of this folder: what the package ships is made of them.
  get_property(top_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${top_targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      ticker_harden(${target})
    endif()
  endforeach()
endif()

if(NOT TARGET vornic-ticker OR WIN32)
  return()
endif()

# --- the installed files ---------------------------------------------------------------------
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS vornic-ticker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program (`cmake --install --strip`, the package) goes without the sections that
# only name the tools that made it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vornic-ticker\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES resources/desktop/vornic-ticker.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128)
  install(FILES resources/icon/icon${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME vornic-ticker.png)
endforeach()

# The changelog's latest entry is this version's.
file(STRINGS ${TICKER_PACKAGING}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vornic-ticker \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${changelog_head}': its first entry "
    "must be version ${PROJECT_VERSION}, the project's version")
endif()

# AppStream: the screenshot is the README's picture of the bar, published on the maker's site
# at TICKER_SCREENSHOT_URL (AppStream takes a screenshot only by its address).
set(TICKER_SCREENSHOT_URL "${TICKER_HOME_URL}ticker/screenshots/bar.png" CACHE STRING
  "Where the maker's site publishes docs/bar.png, the screenshot software centres show")
file(READ ${CMAKE_SOURCE_DIR}/docs/bar.png png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${png_size}" 0 8 width_hex)
string(SUBSTRING "${png_size}" 8 8 height_hex)
math(EXPR SCREENSHOT_WIDTH "0x${width_hex}")
math(EXPR SCREENSHOT_HEIGHT "0x${height_hex}")
configure_file(${TICKER_PACKAGING}/${TICKER_APPSTREAM_ID}.metainfo.xml.in
  ${TICKER_PACKAGING_OUT}/${TICKER_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${TICKER_PACKAGING_OUT}/${TICKER_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog go compressed, without a time stamp, as Debian wants them.
set(compressed)
foreach(file vornic-ticker.1 changelog)
  set(out ${TICKER_PACKAGING_OUT}/${file}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${TICKER_PACKAGING}/${file} ${out}
    DEPENDS ${TICKER_PACKAGING}/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(ticker_packaging_files ALL DEPENDS ${compressed})
install(FILES ${TICKER_PACKAGING_OUT}/vornic-ticker.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TICKER_PACKAGING}/copyright ${TICKER_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vornic-ticker)

# --- the Debian package ----------------------------------------------------------------------
# The libraries it links come from dpkg-shlibdeps; what it loads at run time (SDL2, Qt's X11
# platform plugin, the fonts it draws with) is listed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornic-ticker)
set(CPACK_PACKAGE_VENDOR "Vornic")
set(CPACK_PACKAGE_CONTACT "Vornic ticker maintainers <ticker@vornic.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news ticker bar for the desktop")
# The lines of the long description are at most 80 characters, as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A thin bar docked at the bottom of the desktop's work area, above every\n"
  "other window, that downloads the Vornic News feed, rotates its headlines\n"
  "with a short wipe, announces a new top story as breaking news with an alert\n"
  "sound and opens a story in the browser when it is clicked. A small settings\n"
  "dialog sets the hold times, dragging, the alert and starting at log-on.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TICKER_HOME_URL}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl2-2.0-0, qt6-qpa-plugins, fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation, pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)
include(CPack)
