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
