# Packages, made by CPack from the install rules.
#
# The Linux build makes a Debian package, quavik_<version>_<arch>.deb:
#   scripts/package-deb.sh       configures build-deb/ for /usr with Debian's build flags,
#                                builds and runs `cpack -G DEB` there
# Its Depends come from dpkg-shlibdeps, its version from assets/version.json
# (cmake/project_version.cmake). Configure with -DCMAKE_INSTALL_PREFIX=/usr for a package:
# the package installs under the prefix the build was configured for, so the library folder
# (lib/<multiarch>) and the paths in the manual pages are the ones GNUInstallDirs chose.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME quavik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quavik工作室")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find a mobile phone number with a memorable digit pattern")
# Lines of at most 80 characters, as Debian asks; CPack indents them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A small single-window desktop utility: type a province ID, a city ID and a\n"
    "pattern type (AAAA, ABCD, AABB and six more), and the number-search service's\n"
    "result page appears in the window. A read-only text lists the pattern types\n"
    "and the ID of every province and city; an update check tells whether a newer\n"
    "release is out.\n"
    "\n"
    "The package also holds quavik-service, a small local HTTP service that answers\n"
    "both web endpoints, so the program does its whole job without internet.")
set(CPACK_STRIP_FILES ON)

if(QUAVIK_SYSTEM_BACKEND STREQUAL "posix")
  set(QUAVIK_PACKAGE_MAINTAINER "Quavik maintainers <maintainers@quavik.example>"
      CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")

  # What Debian wants in every package's doc folder: the copyright file and the changelog,
  # compressed with gzip -9 and no name or time stamp inside.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  find_program(QUAVIK_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/packaging/changelog
            ${PROJECT_BINARY_DIR}/packaging/doc/changelog
    COMMAND ${QUAVIK_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/doc/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the package's changelog"
    VERBATIM)
  add_custom_target(quavik_package_changelog ALL
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/doc/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                ${PROJECT_BINARY_DIR}/packaging/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The lintian warnings that are meant, each with its reason.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quavik)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<arch>.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUAVIK_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: whatever dpkg-shlibdeps finds the program, the module and the service linked to.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window's texts are Chinese; without a CJK font they show as boxes.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/strip_sections.cmake)
endif()

include(CPack)
