# Installation as Linux desktops expect it, and the Debian package.
#
#   lib/lexorvia/lexorvia          the program
#   lib/lexorvia/MorvaneSys.DLL    the resource module, which the program loads
#                                  from its own folder
#   lib/lexorvia/lexorvia-http.so  the connection module, loaded from there at
#                                  the first translation
#   lib/lexorvia/lexorvia-print.so the print module, loaded at the first print
#   lib/lexorvia/lexorvia-speech.so the speech module, loaded at the first Speak
#   lib/lexorvia/installed-copy    marks the copy as installed: its settings
#                                  go to the per-user folder, whoever runs it
#   bin/lexorvia                   a relative symbolic link to the program; the
#                                  program finds its folder through
#                                  /proc/self/exe, so it sees lib/lexorvia
#   share/applications/lexorvia.desktop
#   share/icons/hicolor/scalable/apps/lexorvia.svg
#   share/metainfo/example.lexorvia.Lexorvia.metainfo.xml
#   share/icons/hicolor/NxN/apps/lexorvia.png   the icon at 16 to 256 pixels
#   share/man/man1/lexorvia.1.gz                the manual page
#   share/doc/lexorvia/copyright, changelog.gz  Debian's copyright file and the
#                                               changelog
#   share/doc/lexorvia/README.md                the README
#
# The program's folder belongs to the installation, so the settings live in
# ~/.config/Lexorvia/ for everyone, root too (see ChooseSettingsFileName); the
# program built in the build folder, which has no installed-copy file, keeps
# its settings beside itself.
include(GNUInstallDirs)

# Always lib/lexorvia, also where GNUInstallDirs would pick a multiarch folder:
# the program and its modules form one private folder, not a library.
set(LEXORVIA_INSTALL_PRIVATEDIR lib/lexorvia)
set(LEXORVIA_APP_ID example.lexorvia.Lexorvia)

install(TARGETS lexorvia MorvaneSys lexorvia_http lexorvia_print lexorvia_speech
  RUNTIME DESTINATION ${LEXORVIA_INSTALL_PRIVATEDIR}
  LIBRARY DESTINATION ${LEXORVIA_INSTALL_PRIVATEDIR})
install(FILES ${LEXORVIA_LANGUAGE_FILES} DESTINATION ${LEXORVIA_INSTALL_PRIVATEDIR})

file(WRITE ${CMAKE_BINARY_DIR}/install-marker/installed-copy
  "This copy of Lexorvia was installed: each user's settings are kept in\n"
  "~/.config/Lexorvia/ (or $XDG_CONFIG_HOME/Lexorvia/), never in this folder.\n")
install(FILES ${CMAKE_BINARY_DIR}/install-marker/installed-copy DESTINATION ${LEXORVIA_INSTALL_PRIVATEDIR})

# The launcher: a link made in the build tree and installed as it is (file
# installation keeps symbolic links). Its target is relative to the bin folder,
# so it holds under any prefix and in a staged (DESTDIR) installation.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  message(FATAL_ERROR "Lexorvia: CMAKE_INSTALL_BINDIR must be relative to the prefix, not ${CMAKE_INSTALL_BINDIR}")
endif()
file(RELATIVE_PATH lexorvia_launcher_target
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${LEXORVIA_INSTALL_PRIVATEDIR}/lexorvia)
set(lexorvia_launcher ${CMAKE_BINARY_DIR}/install-launcher/lexorvia)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-launcher)
file(CREATE_LINK ${lexorvia_launcher_target} ${lexorvia_launcher} SYMBOLIC)
install(FILES ${lexorvia_launcher} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/lexorvia.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lexorvia.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${LEXORVIA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/appicon/lexorvia-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME lexorvia.png)
endforeach()

# The manual page and the changelog go compressed as Debian wants them: gzip
# -9n, which leaves the name and the time out of the file, so the same text
# always gives the same bytes.
find_program(LEXORVIA_GZIP gzip REQUIRED)
mark_as_advanced(LEXORVIA_GZIP)
set(lexorvia_gzipped)
foreach(doc lexorvia.1 changelog)
  set(plain ${CMAKE_BINARY_DIR}/packaging/${doc})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/${doc} ${plain}
    COMMAND ${LEXORVIA_GZIP} -9nf ${plain}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND lexorvia_gzipped ${plain}.gz)
endforeach()
add_custom_target(lexorvia_docs ALL DEPENDS ${lexorvia_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/packaging/lexorvia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexorvia)
# The package's version has no Debian revision (a native package), so its
# changelog is changelog.gz.
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexorvia)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME lexorvia)
set(CPACK_PACKAGE_VENDOR "Lexorvia developers")
set(CPACK_PACKAGE_CONTACT "Lexorvia developers <support@lexorvia.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "translator between English and Vietnamese")
set(CPACK_PACKAGE_DESCRIPTION
  "Lexorvia is a small desktop translator between English and Vietnamese. One\n\
window holds two panes: type, paste or open text in the upper pane, pick the\n\
direction, press Translate, and the translation appears in the lower pane (and,\n\
if you like, on the clipboard). Texts can be saved as UTF-16 text or HTML and\n\
the translation printed. Translations come from an online service, directly or\n\
through an HTTP proxy.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.lexorvia.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package carries the program without its debugging information; the
# modules keep their dynamic symbol tables, which is all the program looks up.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lexorvia developers <support@lexorvia.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What is loaded or used at run time without being linked: the Qt platform
# plugins, the fonts the windows ask for (Arial, Tahoma), the certificates
# HTTPS is checked against and SQLite, which the history loads by name when it
# is first used (history/SqliteLibrary.h; 3.37.2 as dpkg-shlibdeps named it
# when the program was linked against it).
set(lexorvia_runtime_depends "qt6-qpa-plugins, fonts-liberation2, fonts-wine, ca-certificates, libsqlite3-0 (>= 3.37.2)")
# The shared libraries the program and its modules link become dependencies
# through dpkg-shlibdeps (dpkg-dev) when it is there; otherwise they are named
# by hand, as dpkg-shlibdeps finds them on Debian 12.
#
# CPack's own dpkg-shlibdeps step is not used: seeing a shared object under
# /usr/lib (a module), it adds postinst and postrm scripts that run ldconfig,
# which a private module loaded by path never needs. cmake/DebianDepends.cmake
# runs dpkg-shlibdeps itself when cpack starts.
find_program(LEXORVIA_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(LEXORVIA_DPKG_SHLIBDEPS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
if(LEXORVIA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${lexorvia_runtime_depends}")
  set(CPACK_LEXORVIA_DPKG_SHLIBDEPS ${LEXORVIA_DPKG_SHLIBDEPS})
  # Where the build puts them (cpack reads no generator expressions).
  set(CPACK_LEXORVIA_ELF_FILES ${CMAKE_BINARY_DIR}/lexorvia ${CMAKE_BINARY_DIR}/MorvaneSys.DLL
    ${CMAKE_BINARY_DIR}/lexorvia-http.so ${CMAKE_BINARY_DIR}/lexorvia-print.so ${CMAKE_BINARY_DIR}/lexorvia-speech.so)
  set(CPACK_LEXORVIA_WORK_DIR ${CMAKE_BINARY_DIR}/deb-shlibdeps)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${lexorvia_runtime_depends}, libc6 (>= 2.34), \
libcurl4 (>= 7.68.0), libgcc-s1 (>= 3.0), libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), \
libqt6network6 (>= 6.1.2), libqt6printsupport6 (>= 6.1.2), libqt6widgets6 (>= 6.3.0), \
libstdc++6 (>= 11), libxcb1")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
# The Wayland platform plugin: without it Qt falls back to X11 (Xwayland)
# under a Wayland desktop, where the window cannot take the activation token.
# Speaking: espeak-ng's library and its voices, which the speech module loads
# by name at the first Speak (without them the program works and Speak says
# what to install).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libespeak-ng1, espeak-ng-data")

# cpack on its own builds the Debian package too.
set(CPACK_GENERATOR DEB)

include(CPack)
