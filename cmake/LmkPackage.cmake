# What `cmake --install` puts beside the programs (the library, its headers,
# its CMake package and pkg-config file, the documents) and the packages that
# CPack makes of it:
#   cpack -G DEB   one Debian package per lmk_deb_package() call
#                  (lmk-tools_<version>_<arch>.deb, ...)
#   cpack -G ZIP   the programs with README and licence (the Windows build)
include(CMakePackageConfigHelpers)

set(LMK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lmk)

# --- The library, for programs of others ------------------------------------
# Components: "lib" the shared library alone (what programs need to run),
# "dev" what is needed to build against it.
if(LMK_SHARED)
  install(TARGETS lmk_shared EXPORT LmkTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
install(TARGETS lmk EXPORT LmkTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/include/lmk
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(FILES ${LMK_GENERATED_INCLUDE_DIR}/lmk/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lmk COMPONENT dev)
# `--strip` (and CPack) strips programs and shared libraries; the static
# library loses its debugging sections the way Debian's own packages do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
        --remove-section=.note --enable-deterministic-archives
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:lmk>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT dev)
endif()

# find_package(Lmk 1.1) gives the target Lmk::lmk: the shared library where
# it is built (the static one is then Lmk::lmk_static), else the static one.
install(EXPORT LmkTargets NAMESPACE Lmk:: DESTINATION ${LMK_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LmkConfig.cmake.in
  ${LMK_GENERATED_DIR}/LmkConfig.cmake INSTALL_DESTINATION ${LMK_CMAKE_DIR})
write_basic_package_version_file(${LMK_GENERATED_DIR}/LmkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${LMK_GENERATED_DIR}/LmkConfig.cmake ${LMK_GENERATED_DIR}/LmkConfigVersion.cmake
        DESTINATION ${LMK_CMAKE_DIR} COMPONENT dev)

# pkg-config finds the prefix from the file's own place, so the installed
# tree may be moved (and the same file serves --prefix and the packages).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(LMK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH LMK_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" LMK_PC_UP "${LMK_PC_UP}")
  set(LMK_PC_PREFIX "\${pcfiledir}/${LMK_PC_UP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/lmk.pc.in ${LMK_GENERATED_DIR}/lmk.pc @ONLY)
install(FILES ${LMK_GENERATED_DIR}/lmk.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# --- Documents ---------------------------------------------------------------
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT tools FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")

# --- The web page ------------------------------------------------------------
# Built apart (web/build.sh and web/bundle.mjs, as .ci/web does), as it needs
# Emscripten and npm; a build given its folder ships it with the programs.
set(LMK_WEB_DIR "" CACHE PATH "A built web page folder (BUILD/web) to install with the programs; empty: none")
if(LMK_WEB_DIR)
  if(NOT EXISTS "${LMK_WEB_DIR}/index.html" OR NOT EXISTS "${LMK_WEB_DIR}/lmk.js")
    message(FATAL_ERROR "LMK_WEB_DIR=${LMK_WEB_DIR} is not a built web page (no index.html or lmk.js)")
  endif()
  if(WIN32)
    set(lmk_web_destination web)
  else()
    set(lmk_web_destination ${CMAKE_INSTALL_DATADIR}/lmk-tools/web)
  endif()
  install(DIRECTORY "${LMK_WEB_DIR}/" DESTINATION ${lmk_web_destination} COMPONENT tools)
endif()

# --- The API reference (HTML, with the development files) -------------------
include(${PROJECT_SOURCE_DIR}/cmake/LmkApiDocs.cmake)

# --- Packages ----------------------------------------------------------------
# As Debian splits a library: the shared library alone, named after its
# soname; the development files, which need that very version of it; the
# programs, linked to the static library and so needing neither.
set(LMK_DEB_ABOUT "LMK overlay files hold points of interest (petrol stations, hotels,
cameras...) to be laid over a map, under a tree of area records that lets a
reader pass over whole regions.")
if(LMK_SHARED)
  lmk_deb_package(NAME liblmk${PROJECT_VERSION_MAJOR} COMPONENTS lib SECTION libs SHARED_LIBRARY lmk_shared
    SUMMARY "C++ library for LMK and LMQ overlay files"
    DESCRIPTION "${LMK_DEB_ABOUT}
The library reads LMK and LMQ overlays, finds the points inside a box by the
area tree, checks an overlay's structure and builds overlays from points.
This package holds the shared library.")
  set(LMK_DEB_DEV_DEPENDS "liblmk${PROJECT_VERSION_MAJOR} (= ${LMK_DEB_VERSION}), ")
endif()
# The static library's users link expat too (GPX and KML are read by it).
string(APPEND LMK_DEB_DEV_DEPENDS "libexpat1-dev")
lmk_deb_package(NAME liblmk-dev COMPONENTS dev SECTION libdevel DEPENDS "${LMK_DEB_DEV_DEPENDS}"
  SUMMARY "C++ library for LMK and LMQ overlay files - development files"
  DESCRIPTION "${LMK_DEB_ABOUT}
The library reads LMK and LMQ overlays, finds the points inside a box by the
area tree, checks an overlay's structure and builds overlays from points.
This package holds the headers (C++17 or later), the static library, the
CMake package (find_package(Lmk) gives Lmk::lmk), the pkg-config file (lmk)
and the API reference in HTML.")
lmk_deb_package(NAME lmk-tools COMPONENTS tools SECTION utils
  SUMMARY "tools for LMK and LMQ overlay files"
  DESCRIPTION "${LMK_DEB_ABOUT}
LmkBuild makes an LMK overlay and its icon from POI text or from a legacy LMQ
overlay; LmkText turns LMK and LMQ overlays back into POI text; LmkInfo
describes and checks an overlay, prints the points of a box and draws it.")

# Every install component must belong to a package, or its files would be
# missing from all of them.
get_property(LMK_PACKAGES GLOBAL PROPERTY LMK_DEB_PACKAGES)
set(LMK_PACKAGED_COMPONENTS)
foreach(package IN LISTS LMK_PACKAGES)
  get_property(components GLOBAL PROPERTY LMK_DEB_${package}_COMPONENTS)
  list(APPEND LMK_PACKAGED_COMPONENTS ${components} ${package}-debian)
endforeach()
get_cmake_property(LMK_ALL_COMPONENTS COMPONENTS)
foreach(component IN LISTS LMK_ALL_COMPONENTS)
  if(NOT component IN_LIST LMK_PACKAGED_COMPONENTS)
    message(FATAL_ERROR "install component \"${component}\" is in no package: give it to lmk_deb_package()")
  endif()
endforeach()
set(CPACK_COMPONENTS_ALL ${LMK_ALL_COMPONENTS})

set(CPACK_PACKAGE_NAME lmk-tools)
set(CPACK_PACKAGE_VENDOR "The LmkTools authors")
set(CPACK_PACKAGE_CONTACT "The LmkTools authors <lmktools@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LMK_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE lmk-tools)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package of a shared library gets the shlibs file, by which
# dpkg-shlibdeps makes the packages of programs linked to the library depend
# on this one, and the ldconfig trigger. Once CPack looks into a package's
# files it also writes maintainer scripts that call ldconfig, which the
# trigger replaces; so it does not look into this one, and
# LmkCPackOptions.cmake finds the package's dependencies with dpkg-shlibdeps
# instead.
function(lmk_deb_shared_library package target)
  string(TOUPPER ${package} group)
  set(dir ${LMK_GENERATED_DIR}/${package})
  get_target_property(name ${target} OUTPUT_NAME)
  get_target_property(soversion ${target} SOVERSION)
  file(WRITE ${dir}/shlibs "lib${name} ${soversion} ${package} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${dir}/triggers "activate-noawait ldconfig\n")
  file(GENERATE OUTPUT ${dir}/library CONTENT "$<TARGET_FILE:${target}>")
  set(CPACK_DEBIAN_${group}_PACKAGE_CONTROL_EXTRA ${dir}/shlibs ${dir}/triggers PARENT_SCOPE)
  set(CPACK_DEBIAN_${group}_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
  set(CPACK_LMK_SHLIBDEPS_${group} ${dir} PARENT_SCOPE)
  set(CPACK_LMK_SHLIBDEPS_PACKAGES ${CPACK_LMK_SHLIBDEPS_PACKAGES} ${group} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS LMK_PACKAGES)
  string(TOUPPER ${package} group)
  get_property(summary GLOBAL PROPERTY LMK_DEB_${package}_SUMMARY)
  get_property(description GLOBAL PROPERTY LMK_DEB_${package}_DESCRIPTION)
  get_property(section GLOBAL PROPERTY LMK_DEB_${package}_SECTION)
  get_property(depends GLOBAL PROPERTY LMK_DEB_${package}_DEPENDS)
  set(CPACK_DEBIAN_${group}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${group}_FILE_NAME DEB-DEFAULT)
  # The first line is the synopsis (CPack adds no summary of its own while
  # CPACK_PACKAGE_DESCRIPTION_SUMMARY keeps its default).
  set(CPACK_DEBIAN_${group}_DESCRIPTION "${summary}\n${description}")
  if(section)
    set(CPACK_DEBIAN_${group}_PACKAGE_SECTION ${section})
  endif()
  if(depends)
    set(CPACK_DEBIAN_${group}_PACKAGE_DEPENDS "${depends}")
  endif()
  get_property(library GLOBAL PROPERTY LMK_DEB_${package}_SHARED_LIBRARY)
  if(library)
    lmk_deb_shared_library(${package} ${library})
  endif()
endforeach()


# The Windows zip holds the programs and the documents, not the library.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/LmkCPackOptions.cmake)

include(CPack)
foreach(package IN LISTS LMK_PACKAGES)
  cpack_add_component_group(${package})
  get_property(components GLOBAL PROPERTY LMK_DEB_${package}_COMPONENTS)
  foreach(component IN LISTS components ITEMS ${package}-debian)
    cpack_add_component(${component} GROUP ${package})
  endforeach()
endforeach()
