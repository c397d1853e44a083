# Installation and the Debian package (cpack -G DEB, or scripts/make-package).
#
# The viewer keeps its marker picture beside itself and writes its map page
# there when it may, so it gets a folder of its own, lib/vireo, and bin/vireo
# is a link to it. vireo-export lives in bin.

set(VIREO_PROGRAM_DIR lib/vireo)
install(TARGETS vireo RUNTIME DESTINATION ${VIREO_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/shell/artwork/generated/maker.ico
        DESTINATION ${VIREO_PROGRAM_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/vireo\")
  file(CREATE_LINK ../${VIREO_PROGRAM_DIR}/vireo \"\${bin}/vireo\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/vireo -> ../${VIREO_PROGRAM_DIR}/vireo\")")
install(TARGETS vireo-export RUNTIME DESTINATION bin)

# The menu entry and its icon.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vireo.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/shell/artwork/icon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME vireo.svg)

# Manual pages and the package's documents, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(doc_out ${CMAKE_BINARY_DIR}/packaging)
set(compressed "")
foreach(page vireo.1 vireo-export.1 changelog)
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${doc_out}/${page} @ONLY)
  add_custom_command(OUTPUT ${doc_out}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${doc_out}/${page}
    DEPENDS ${doc_out}/${page} VERBATIM)
  list(APPEND compressed ${doc_out}/${page}.gz)
endforeach()
add_custom_target(vireo_docs ALL DEPENDS ${compressed})
install(FILES ${doc_out}/vireo.1.gz ${doc_out}/vireo-export.1.gz DESTINATION share/man/man1)
install(FILES ${doc_out}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/vireo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vireo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for car video recorder recordings with GPS")
set(CPACK_PACKAGE_DESCRIPTION "Vireo lists the recordings of a dashcam's memory card (ASF videos with
NMEA side logs) and plays them with a speed chart, a route map that
follows the video, and the speed, heading and position of every second.
The map is drawn offline. vireo-export turns a side log into CSV, GPX or
KML.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vireo developers <vireo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postrm)
# Libraries the binaries link come from dpkg-shlibdeps; these are what they
# load at run time without linking: the map engine's helper process and
# Qt's window-system plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, libgl1-mesa-dri")
include(CPack)
