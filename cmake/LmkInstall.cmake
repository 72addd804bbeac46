# Install layout and the two helpers with which a folder adds what it installs:
#
#   lmk_install_program(<target> <one-line summary>)
#       installs a program into bin (component "tools") with its man page,
#       made from its --help and --version by help2man.
#
#   lmk_deb_package(NAME <debian name> COMPONENTS <component>...
#                   SUMMARY <line> DESCRIPTION <text>
#                   [SECTION <section>] [DEPENDS <debian depends>]
#                   [SHARED_LIBRARY <target>])
#       makes one Debian package of the install components given. Each
#       package gets its own copyright file and changelog. A package of a
#       shared library names its target: it then gets the shlibs file by
#       which other packages come to depend on it and the ldconfig trigger.
#
# A further Debian package, e.g. the GDAL plugin, adds itself from its own
# folder with a component of its own and one call:
#
#   install(TARGETS ogr_LMK LIBRARY
#           DESTINATION ${CMAKE_INSTALL_LIBDIR}/gdalplugins COMPONENT gdal)
#   lmk_deb_package(NAME gdal-plugin-lmk COMPONENTS gdal
#                   SUMMARY "GDAL/OGR driver for LMK overlay files"
#                   DESCRIPTION "..." SECTION science)
#
# Destinations stay relative to the prefix (CMAKE_INSTALL_LIBDIR, not
# CMAKE_INSTALL_FULL_LIBDIR): `cmake --install --prefix` then moves them, and
# CI's install check refuses files outside the prefix. The packages are made
# from a build configured with -DCMAKE_INSTALL_PREFIX=/usr, whose LIBDIR is
# Debian's multiarch directory (lib/x86_64-linux-gnu: GDAL's plugin folder is
# below it). dpkg-shlibdeps adds the run-time dependencies (libgdal, libc).
#
# A further program joins the lmk-tools package with
# lmk_install_program(LmkInfo "...").

# Debian keeps a package's documents in /usr/share/doc/<package>; on Windows
# README and licence sit at the top, beside bin. A plain variable, as
# GoogleTest has already made the cache entry (empty).
if(NOT CMAKE_INSTALL_DOCDIR)
  if(WIN32)
    set(CMAKE_INSTALL_DOCDIR .)
  else()
    set(CMAKE_INSTALL_DOCDIR share/doc/lmk-tools)
  endif()
endif()
include(GNUInstallDirs)

option(LMK_SHARED "Build the library as a shared library too (liblmk.so.1) and install it beside the static one; the programs stay linked to the static one"
       ${BUILD_SHARED_LIBS})

# The version of the Debian packages: the project's version and the package
# release.
set(LMK_DEB_RELEASE 1)
set(LMK_DEB_VERSION "${PROJECT_VERSION}-${LMK_DEB_RELEASE}")
# The date of the release (the same moment twice), for the man pages and the
# Debian changelog: builds of one version give the same files.
set(LMK_RELEASE_DATE "Tue, 22 Dec 2026 00:00:00 +0000")
set(LMK_RELEASE_EPOCH 1797897600)

set(LMK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LMK_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)

# Man pages are made by running the programs, which a cross build cannot do.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(LMK_HELP2MAN help2man)
  find_program(LMK_GZIP gzip)
  if(NOT LMK_HELP2MAN OR NOT LMK_GZIP)
    message(STATUS "help2man or gzip not found: no man pages")
  endif()
endif()

function(lmk_install_program target summary)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  if(CMAKE_CROSSCOMPILING OR NOT LMK_HELP2MAN OR NOT LMK_GZIP)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  # A fixed date keeps the page the same from build to build.
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${LMK_RELEASE_EPOCH}
            ${LMK_HELP2MAN} --no-info --section=1 --name=${summary}
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${LMK_GZIP} -9 -n -k -f ${page}
    DEPENDS ${target}
    COMMENT "Man page ${target}.1"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()

if(NOT WIN32 AND LMK_GZIP)
  configure_file(${LMK_PACKAGING_DIR}/debian/changelog.in ${LMK_GENERATED_DIR}/changelog @ONLY)
  execute_process(COMMAND ${LMK_GZIP} -9 -n -c ${LMK_GENERATED_DIR}/changelog
                  OUTPUT_FILE ${LMK_GENERATED_DIR}/changelog.Debian.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

function(lmk_deb_package)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;SUMMARY;DESCRIPTION;SECTION;DEPENDS;SHARED_LIBRARY" "COMPONENTS")
  if(NOT arg_NAME OR NOT arg_COMPONENTS OR NOT arg_SUMMARY OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "lmk_deb_package needs NAME, COMPONENTS, SUMMARY and DESCRIPTION")
  endif()
  set_property(GLOBAL APPEND PROPERTY LMK_DEB_PACKAGES ${arg_NAME})
  foreach(field COMPONENTS SUMMARY DESCRIPTION SECTION DEPENDS SHARED_LIBRARY)
    set_property(GLOBAL PROPERTY LMK_DEB_${arg_NAME}_${field} "${arg_${field}}")
  endforeach()
  # Only the Debian packages carry these; a plain install leaves them out.
  if(NOT WIN32 AND LMK_GZIP)
    install(FILES ${LMK_PACKAGING_DIR}/debian/copyright ${LMK_GENERATED_DIR}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${arg_NAME}
            COMPONENT ${arg_NAME}-debian EXCLUDE_FROM_ALL)
  endif()
endfunction()
