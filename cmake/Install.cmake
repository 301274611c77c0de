# What `cmake --install` puts under the prefix, and the Debian package made from it.
#
# The programs find their data relative to their own folder (bin/../share/orvanta), so the layout
# below is fixed rather than taken from GNUInstallDirs: a prefix with another bin or data folder
# would leave the programs without their camera table.

install(TARGETS orvanta orvanta-cli RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/share/CCDSpectralSensitivity.csv
              ${CMAKE_SOURCE_DIR}/share/demo.prediction.xml
        DESTINATION share/orvanta)
# The menu entry, its icon and the file types, so that a file manager offers Orvanta for SER
# recordings and measurement result files.
install(FILES ${CMAKE_SOURCE_DIR}/share/desktop/orvanta.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/share/desktop/orvanta.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/share/desktop/orvanta-mime.xml
        DESTINATION share/mime/packages RENAME orvanta.xml)

# ---- the Debian package (scripts/package) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(ORV_PACKAGE_MAINTAINER "Orvanta developers" CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ORV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stellar occultation timing from video")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta opens an occultation recording (SER, FITS set, AVI or any video FFmpeg decodes), measures the target and comparison stars on every frame, corrects the frame times to UTC from a GPS-driven LED, times the disappearance and reappearance with a diffraction model and writes the reports observers send in. orvanta is the desktop program, orvanta-cli the same work from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Debian names its library packages after the library's version (libavcodec59, libqt6core6), so
# the dependencies are the packages that own, on the packaging machine, the very files the
# programs were linked against; they are looked up when the package is made.
set(ORV_RUNTIME_FILES)
foreach(qt Qt6::Core Qt6::Gui Qt6::Widgets)
  get_target_property(location ${qt} LOCATION)
  list(APPEND ORV_RUNTIME_FILES ${location})
endforeach()
# The window needs a platform plugin to show itself; it is loaded, not linked.
if(QT6_INSTALL_PREFIX AND QT6_INSTALL_PLUGINS)
  list(APPEND ORV_RUNTIME_FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so)
endif()
foreach(library ${FFMPEG_LINK_LIBRARIES})
  file(REAL_PATH ${library} resolved)
  list(APPEND ORV_RUNTIME_FILES ${resolved})
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(IS_ABSOLUTE "${libstdcxx}" AND EXISTS "${libstdcxx}")
  file(REAL_PATH ${libstdcxx} resolved)
  list(APPEND ORV_RUNTIME_FILES ${resolved})
endif()
set(CPACK_ORV_RUNTIME_FILES "${ORV_RUNTIME_FILES}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake)
include(CPack)
