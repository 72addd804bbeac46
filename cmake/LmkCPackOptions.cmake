# Read by cpack for each generator. The Windows zip is one archive of the
# programs and the documents; the library, its headers and the Debian files
# are left out.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL tools)
  # Unpacks into a folder of its own, lmk-tools-<version>-win64.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# The dependencies of a shared library's package (see lmk_deb_shared_library
# in LmkPackage.cmake), found the way CPack finds those of the others: by
# dpkg-shlibdeps, on the library as built.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(group IN LISTS CPACK_LMK_SHLIBDEPS_PACKAGES)
    set(dir "${CPACK_LMK_SHLIBDEPS_${group}}")
    file(READ "${dir}/library" library)
    file(REMOVE_RECURSE "${dir}/shlibdeps")
    file(MAKE_DIRECTORY "${dir}/shlibdeps/debian")
    file(TOUCH "${dir}/shlibdeps/debian/control")
    execute_process(COMMAND dpkg-shlibdeps -O "${library}" WORKING_DIRECTORY "${dir}/shlibdeps"
                    OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=([^\n]+)$")
      message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${library}: ${errors}")
    endif()
    set(CPACK_DEBIAN_${group}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
  endforeach()
endif()
