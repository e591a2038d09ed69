# Installation (`cmake --install`, `make install`) and the Debian package (`cpack -G DEB`,
# `make package`); included from the top-level CMakeLists.txt, so that CPack sees it all. The programs find everything below the prefix from their own folder
# (<prefix>/bin/../share/oxalune), so an installation below a DESTDIR works as it is.

set(OXALUNE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder of the udev rule, relative to the prefix (udev reads /usr/lib and /usr/local/lib)")
set(OXALUNE_MAINTAINER "The Oxalune developers <oxalune@example.org>" CACHE STRING
    "Maintainer named in the Debian package")
set(OXALUNE_APP_ID org.oxalune.Oxalune)
set(dist ${CMAKE_CURRENT_LIST_DIR})
set(generated ${PROJECT_BINARY_DIR}/dist)

# Files made at build time: the icon from the program's own window icon, the manual pages and
# the package's changelog with the project version, compressed as Debian wants them.
configure_file(${dist}/oxalune.1.in ${generated}/oxalune.1 @ONLY)
configure_file(${dist}/oxalune-cli.1.in ${generated}/oxalune-cli.1 @ONLY)
string(TIMESTAMP OXALUNE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${dist}/debian/changelog.in ${generated}/changelog @ONLY)
set(gzipped)
foreach(file oxalune.1 oxalune-cli.1 changelog)
    add_custom_command(OUTPUT ${generated}/${file}.gz
        COMMAND gzip -9nc ${generated}/${file} > ${generated}/${file}.gz
        DEPENDS ${generated}/${file}
        VERBATIM)
    list(APPEND gzipped ${generated}/${file}.gz)
endforeach()
add_custom_command(OUTPUT ${generated}/oxalune.svg
    COMMAND write_app_icon ${generated}/oxalune.svg
    DEPENDS write_app_icon
    VERBATIM)
add_custom_target(oxalune_dist ALL DEPENDS ${gzipped} ${generated}/oxalune.svg)

install(TARGETS oxalune oxalune-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Locale/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/oxalune/Locale
    FILES_MATCHING PATTERN "*.lng")
install(FILES ${dist}/${OXALUNE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${OXALUNE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/oxalune-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME oxalune.xml)
install(FILES ${generated}/oxalune.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# File managers show recordings with the program's icon.
install(FILES ${generated}/oxalune.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
    RENAME application-x-oxalune-recording.svg)
install(FILES ${generated}/oxalune.1.gz ${generated}/oxalune-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${dist}/70-oxalune.rules DESTINATION ${OXALUNE_UDEV_RULES_DIR})
install(FILES ${dist}/debian/copyright ${generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/oxalune)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME oxalune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OXALUNE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "review, analyse and print pulse oximetry recordings")
# The long description (after the summary) in lines of at most 80 characters.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Oxalune downloads recordings from a recording pulse oximeter on a CP210x USB\n"
    "serial bridge, shows them as SpO2 and pulse-rate trend charts with artifact\n"
    "marking, detects desaturation and pulse events, and prints oximetry reports\n"
    "with a preview. It converts an oximeter's memory card into recording files.\n"
    ".\n"
    "The command-line companion oxalune-cli prints the figures of a recording,\n"
    "draws report pages as PDF or PNG and downloads without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report and dialog fonts ("Arial", "Courier New", "Tahoma") resolve to these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${dist}/debian/postinst ${dist}/debian/postrm)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
