# The Debian package (tools/package): CPack's DEB generator over the same install rules as
# `cmake --install`. DebianStage.cmake then turns the staged tree into what Debian expects.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Halvex developers <maintainers@halvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service program for a portable radiation dosimeter")
set(CPACK_PACKAGE_DESCRIPTION
    "Halvex talks to the console unit of a portable dosimeter system over a
serial port and shows the operator, in Russian or English, the live dose rate
and dose with a chart, the device settings (read, edited and written back),
the device archive as a table and a chart, the gamma spectrum in 14 energy
channels and the state of the two batteries. It keeps the device clock in
step with the PC clock.

The package also holds halvexctl, the same service commands for scripts, and
halvex-sim, a simulated console unit that lets both run without the hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://halvex.example/)
# Libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time is not:
# the records store's SQLite and PostgreSQL drivers, the SVG icon engine (the window icon), the platform theme
# plugins of the desktops, Qt's own translations for its dialogs, and a font with Cyrillic
# letters on systems that have none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(HALVEX_DEB_RUNTIME libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 qt6-qpa-plugins
                       qt6-translations-l10n fonts-dejavu-core)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${HALVEX_DEB_RUNTIME}")
# CPack strips the programs itself and moves their debug symbols into halvex-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_HALVEX_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStage.cmake)
include(CPack)
