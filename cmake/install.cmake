# SPDX-License-Identifier: GPL-3.0-or-later
# Installation in a standard prefix layout, and the Debian package (cpack -G DEB):
#   bin/zubo, bin/zubo-cli              the programs, finding their library through their run path
#   lib/zubo/libzplatform.so            the platform layer they share (Qt Core and the system)
#   lib/zubo/libzplatformwidgets.so     its widget part, which only the editor needs
#   lib/zubo/plugins/*.zbi, *.zbt       the plug-ins, found there when the settings name no folder
#   share/applications/zubo.desktop     with the image types the installed plug-ins read
#   share/icons/hicolor/scalable/apps/zubo.svg, share/man/man1/*.1
#   share/doc/zubo/copyright            the licences (debian/copyright), where Debian looks for them
# The plug-in folder is lib/zubo/plugins under every prefix (not the multiarch library folder): the
# program looks for it beside its own bin folder.
include(GNUInstallDirs)
set(ZUBO_INSTALL_LIB lib/zubo)
set(ZUBO_INSTALL_PLUGINS lib/zubo/plugins)

foreach(program zubo zubo-cli)
  if(TARGET ${program})
    # Installed, its libraries are in lib/zubo; in the build tree, beside it.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "\$ORIGIN/../${ZUBO_INSTALL_LIB}:\$ORIGIN")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(TARGETS zplatform zplatformwidgets LIBRARY DESTINATION ${ZUBO_INSTALL_LIB})

# Every declared plug-in, and the image types each says it reads (its ZUBO_MIME_TYPES property).
get_property(plugins GLOBAL PROPERTY ZUBO_PLUGINS)
set(ZUBO_MIME_TYPES "")
foreach(plugin ${plugins})
  install(TARGETS ${plugin} LIBRARY DESTINATION ${ZUBO_INSTALL_PLUGINS})
  get_property(types TARGET ${plugin} PROPERTY ZUBO_MIME_TYPES)
  foreach(type ${types})
    string(APPEND ZUBO_MIME_TYPES "${type};")
  endforeach()
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/app/zubo.desktop.in ${CMAKE_BINARY_DIR}/zubo.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zubo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/app/zubo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/app/zubo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET zubo-cli AND EXISTS ${CMAKE_SOURCE_DIR}/cli/zubo-cli.1)
  install(FILES ${CMAKE_SOURCE_DIR}/cli/zubo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# Where Debian policy wants it: /usr/share/doc/<package>/copyright, under CPACK_PACKAGE_NAME below.
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zubo
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(CPACK_PACKAGE_NAME zubo)
set(CPACK_PACKAGE_VENDOR "ZUBO")
set(CPACK_PACKAGE_CONTACT "ZUBO <zubo@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for 256-colour, palette-indexed pixel images")
set(CPACK_PACKAGE_DESCRIPTION
    "ZUBO edits 256-colour palette images in magnified views with grids, with drawing tools and file formats as plug-ins, palette editing, undo and split saving into tiles.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zubo.example.org/")
# Dependencies from the libraries the programs and plug-ins link, as dpkg-shlibdeps finds them; the
# package's own platform libraries are found in the build's output folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZUBO_OUT})
# Qt's Japanese texts for its own dialogs, and a font with the designed metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-ipafont-gothic, fonts-noto-cjk")
include(CPack)
