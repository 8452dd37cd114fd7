# Installed as a Linux game (GNUInstallDirs): the program the player starts in
# bin/, the game program in libexec/orvalis/, Param.txt, data/ and data2/ in
# share/games/orvalis/, the README in share/doc/orvalis/, and the desktop
# entry, icons, metainfo and manual page where desktops and `man` look. `cpack -G DEB` in the build folder makes the Debian
# package of the same files; build the game first (installing builds nothing).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(ORV_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(ORV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(ORV_APP_ID org.orvalis.Orvalis)

# The launcher goes in bin/ for `cmake --install`; the Debian package keeps
# it in games/, as Debian's policy wants of games (component "debian", which
# only the package installs, with the package's lintian overrides).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
install(TARGETS orvalis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT launcher)
install(TARGETS orvalis RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${ORV_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME orvalis COMPONENT debian EXCLUDE_FROM_ALL)
file(RELATIVE_PATH from_games ${CMAKE_INSTALL_PREFIX}/games ${CMAKE_INSTALL_FULL_LIBEXECDIR}/orvalis)
if(NOT from_games STREQUAL ORV_GAME_FROM_LAUNCHER)
  message(WARNING "the Debian package's launcher in games/ would not find ${ORV_INSTALL_GAME_DIR}/orvalis-game")
endif()
install(TARGETS orvalis-game RUNTIME DESTINATION ${ORV_INSTALL_GAME_DIR})
# The default Param.txt, not the build folder's, which is the developer's to edit.
install(FILES ${CMAKE_SOURCE_DIR}/tools/Param.txt DESTINATION ${ORV_INSTALL_DATA_DIR})
# data/ and data2/ with each file once: what is left out is decided at
# install time, from what data2/ holds.
install(CODE "set(ORV_DATA_SOURCE \"${ORV_GAME_DIR}\")\nset(ORV_DATA_DESTINATION \"${ORV_INSTALL_DATA_DIR}\")")
install(SCRIPT ${ORV_PACKAGING}/install_data.cmake)
install(FILES ${ORV_PACKAGING}/${ORV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORV_PACKAGING}/${ORV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ORV_PACKAGING}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orvalis.png)
endforeach()

# The manual page and the changelog compressed as Debian keeps them (no name or
# time inside, so each build's bytes are the same). The changelog is the
# package's, with its Debian revisions, so it has Debian's name for one.
set(ORV_COMPRESSED)
foreach(pair "orvalis.6;orvalis.6.gz" "changelog;changelog.Debian.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${ORV_PACKAGING_OUT}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORV_PACKAGING_OUT}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${ORV_PACKAGING}/${source} ${ORV_PACKAGING_OUT}/${target}
    DEPENDS ${ORV_PACKAGING}/${source}
    VERBATIM)
  list(APPEND ORV_COMPRESSED ${ORV_PACKAGING_OUT}/${target})
endforeach()
add_custom_target(orv_packaging_files DEPENDS ${ORV_COMPRESSED})
add_dependencies(orvalis orv_packaging_files)
install(FILES ${ORV_PACKAGING_OUT}/orvalis.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ORV_PACKAGING}/copyright ${ORV_PACKAGING_OUT}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README and the pages and pictures it links to, in the same places
# relative to it, so its links work where it is installed.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/tests/pilot/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/tests/pilot)

# The Debian package: cpack -G DEB (packaging/make-deb.sh).
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VENDOR "The ORVALIS project")
set(CPACK_PACKAGE_CONTACT "ORVALIS maintainers <maintainers@users.noreply.c-seed-8f646661.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player 3D aerial shooting game")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's version is its changelog's top entry: the game's version and
# the Debian revision, which goes up with each package of the same game
# version, so an update offers the new one and a bug report can name it.
# Editing the changelog configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORV_PACKAGING}/changelog)
file(STRINGS ${ORV_PACKAGING}/changelog orv_changelog_top LIMIT_COUNT 1)
if(NOT orv_changelog_top MATCHES "^orvalis \\(([0-9][A-Za-z0-9.+~-]*)-([A-Za-z0-9.+~]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the top line \"${orv_changelog_top}\" is not "
                      "\"orvalis (<game version>-<Debian revision>) <distribution>; urgency=<urgency>\"")
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION ${CMAKE_MATCH_1})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the programs link, found by dpkg-shlibdeps; and what is loaded
# by name at run time: the EGL and GL that SDL opens for its window, Mesa's
# drivers behind them, and the font the texts are drawn in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1, libgl1-mesa-dri, libegl-mesa0, libglx-mesa0, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fly over streamed terrain, shoot fairies, fighters and bosses with a gun and
lock-on weapons, and survive their bullet patterns and spell attacks through
six stages and an extra stage.

Each player's settings, unlocks and rankings are kept in their own data
folder (~/.local/share/orvalis).")
# One package of the game's files and the package's own (not bin/orvalis).
set(CPACK_COMPONENTS_ALL game debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)

# The installed game played from a temporary prefix (tests/install/). What
# players install is the plain build: the sanitizer builds leave it out.
if(NOT ORV_SANITIZE AND NOT ORV_TSAN)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME install COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/install/test_install.py
           ${CMAKE_BINARY_DIR})
  set_tests_properties(install PROPERTIES TIMEOUT 600)
  # The package's version against its changelog, and ./run.sh's build progress.
  add_test(NAME package_version COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/packaging/test_package_version.py
           ${CMAKE_BINARY_DIR})
  add_test(NAME build_progress COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/packaging/test_build_progress.py)
endif()
