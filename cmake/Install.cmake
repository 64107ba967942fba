# What `cmake --install` puts on a Linux desktop, and the Debian package made of it by CPack.

set(pulsegram_summary "${PROJECT_DESCRIPTION}")
# Kept in lines of Debian's width: the package's description shows it as written.
set(pulsegram_long_description
"Pulsegram sends one syslog message per click, or the same message again and
again at a fixed interval in milliseconds, to a host name or IPv4 address and
UDP port. Facility and severity are picked by name, and every message that
was sent is listed in a sortable log table. It is made for testing syslog
servers, SIEMs and log pipelines. The command pulsegram-send sends the same
messages from scripts and CI jobs, over UDP, TCP or TLS, in the layout of
RFC 3164 or RFC 5424, numbered, at a set rate or as fast as the receiver
takes them; the command pulsegram-receive is the other end, showing what
arrives over UDP or TCP and counting numbered messages for loss,
duplicates, order and latency.")

# The program looks for its clip at the fixed folder compiled into it. A folder under the
# prefix is installed relative to it, so that DESTDIR and CPack stage it like everything else.
cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${PULSEGRAM_CLIP_DIR}" NORMALIZE clip_dir_in_prefix)
if(clip_dir_in_prefix)
  file(RELATIVE_PATH clip_destination "${CMAKE_INSTALL_PREFIX}" "${PULSEGRAM_CLIP_DIR}")
else()
  set(clip_destination "${PULSEGRAM_CLIP_DIR}")
endif()
# The animation control plays velmora@2x.avi instead on screens of twice the density.
install(FILES res/velmora.avi res/velmora@2x.avi DESTINATION "${clip_destination}")

foreach(size 16 48 128 256)
  install(FILES res/icons/pulsegram-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pulsegram.png)
endforeach()
install(FILES res/icons/pulsegram.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(res/pulsegram.desktop.in ${pulsegram_app_id}.desktop @ONLY)
configure_file(res/pulsegram.metainfo.xml.in ${pulsegram_app_id}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${pulsegram_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${pulsegram_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(PULSEGRAM_PACKAGE_MAINTAINER "${PULSEGRAM_COMPANY} <support@${pulsegram_domain}>" CACHE STRING
    "Maintainer of the Debian package: a name and an e-mail address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pulsegram)
set(CPACK_PACKAGE_VENDOR "${PULSEGRAM_COMPANY}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${pulsegram_summary}")
set(CPACK_PACKAGE_DESCRIPTION "${pulsegram_long_description}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${PULSEGRAM_WEB_SITE}")
# The package installs where this build installs, which is where the clip folder compiled into
# the program points: configure with -DCMAKE_INSTALL_PREFIX=/usr for a system package.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PULSEGRAM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
