# Installation on Linux and the Debian package (`make package` in the build folder, or
# `cpack` there): the program, its launcher entry and icons, the AppStream description and
# the udev rule that lets the logged-in user open the device's serial port.
include(GNUInstallDirs)

set(QORVEX_PROGRAM qorvex)
set(qorvex_packaging ${CMAKE_CURRENT_LIST_DIR})
set(qorvex_packaging_out ${CMAKE_BINARY_DIR}/packaging)

# USB vendors the device presents (its own interface and three adapter chips), as sysfs
# writes them: the vendors that serial_list_ports marks as known. The product id plays no
# part. The software-centre description names no hardware: three of these vendors make
# adapter chips that many other devices carry.
set(QORVEX_DEVICE_USB_VENDORS 303a 1a86 10c4 0403)

install(TARGETS qorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Launcher entry and AppStream description. The entry names the program without a folder:
# the package installs it under /usr, a source install under the chosen prefix.
string(TIMESTAMP QORVEX_RELEASE_DATE "%Y-%m-%d" UTC)
set(QORVEX_UDEV_RULES "")
foreach(vendor ${QORVEX_DEVICE_USB_VENDORS})
  string(APPEND QORVEX_UDEV_RULES "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"${vendor}\", TAG+=\"uaccess\"\n")
endforeach()
configure_file(${qorvex_packaging}/uz.qorvex.companion.desktop.in
               ${qorvex_packaging_out}/${QORVEX_IDENTIFIER}.desktop @ONLY)
configure_file(${qorvex_packaging}/uz.qorvex.companion.metainfo.xml.in
               ${qorvex_packaging_out}/${QORVEX_IDENTIFIER}.metainfo.xml @ONLY)
configure_file(${qorvex_packaging}/70-qorvex-device.rules.in
               ${qorvex_packaging_out}/70-qorvex-device.rules @ONLY)
install(FILES ${qorvex_packaging_out}/${QORVEX_IDENTIFIER}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qorvex_packaging_out}/${QORVEX_IDENTIFIER}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# udev reads rules from /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d alike; the
# number puts the rule before the one that turns the uaccess tag into the user's access.
install(FILES ${qorvex_packaging_out}/70-qorvex-device.rules DESTINATION lib/udev/rules.d)

# Icons: the art of config/icons in the hicolor theme, each at its own size. The 256-pixel
# image serves as 128@2 too; the sizes that only the .ico holds are taken out of it at
# build time when ImageMagick is there.
set(qorvex_icons ${CMAKE_SOURCE_DIR}/config/icons)
set(qorvex_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${qorvex_icons}/32x32.png DESTINATION ${qorvex_hicolor}/32x32/apps RENAME ${QORVEX_IDENTIFIER}.png)
install(FILES ${qorvex_icons}/128x128.png DESTINATION ${qorvex_hicolor}/128x128/apps RENAME ${QORVEX_IDENTIFIER}.png)
install(FILES ${qorvex_icons}/128x128@2x.png DESTINATION ${qorvex_hicolor}/128x128@2/apps RENAME ${QORVEX_IDENTIFIER}.png)
install(FILES ${qorvex_icons}/128x128@2x.png DESTINATION ${qorvex_hicolor}/256x256/apps RENAME ${QORVEX_IDENTIFIER}.png)
find_program(QORVEX_IMAGEMAGICK NAMES magick convert)
find_program(QORVEX_IDENTIFY NAMES identify)
if(QORVEX_IMAGEMAGICK AND QORVEX_IDENTIFY)
  # The .ico holds one image per size; each is picked by its place in the file.
  execute_process(COMMAND ${QORVEX_IDENTIFY} -format "%w;" ${qorvex_icons}/icon.ico
                  OUTPUT_VARIABLE ico_widths RESULT_VARIABLE ico_status ERROR_QUIET)
  set(ico_outputs)
  foreach(size 16 48 64)
    list(FIND ico_widths ${size} frame)
    if(ico_status EQUAL 0 AND frame GREATER_EQUAL 0)
      set(out ${qorvex_packaging_out}/icons/${size}x${size}.png)
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${qorvex_packaging_out}/icons
        COMMAND ${QORVEX_IMAGEMAGICK} ${qorvex_icons}/icon.ico[${frame}] PNG32:${out}
        DEPENDS ${qorvex_icons}/icon.ico
        VERBATIM)
      list(APPEND ico_outputs ${out})
      install(FILES ${out} DESTINATION ${qorvex_hicolor}/${size}x${size}/apps RENAME ${QORVEX_IDENTIFIER}.png)
    endif()
  endforeach()
  add_custom_target(qorvex_linux_icons ALL DEPENDS ${ico_outputs})
else()
  message(STATUS "ImageMagick not found: only the icon sizes kept as PNG files are installed")
endif()

# The Debian package. Libraries the program links come from dpkg-shlibdeps; the web engine's
# helper process and its resources, and the HTTPS transport and the screen-saver extension's
# library (both opened on first use, so not linked), it loads at run time are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorvex)
set(CPACK_PACKAGE_VENDOR "${QORVEX_PRODUCT_NAME}")
set(QORVEX_PACKAGE_MAINTAINER "${QORVEX_PRODUCT_NAME}" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${QORVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the ${QORVEX_PRODUCT_NAME} focus device")
set(CPACK_PACKAGE_DESCRIPTION
    "Plans and protects focused work (tasks, focus timer, habits, notes, statistics) and mirrors it on the ${QORVEX_PRODUCT_NAME} focus device over a USB serial line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libcurl4, libssl3, libxss1, ca-certificates")
# Qt's own translations put its dialogs' texts in the person's language; without them they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, xdg-utils, qt6-translations-l10n")
include(CPack)
