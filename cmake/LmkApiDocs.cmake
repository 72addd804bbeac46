# The API reference: HTML made by Doxygen from the public headers, with
# docs/api.md as its first page. The target lmk_api_docs exists where
# Doxygen is found; LMK_API_DOCS builds it with the rest and installs it with
# the development files (/usr/share/doc/liblmk-dev/html in the Debian
# package). Every warning of Doxygen is an error: a comment that documents
# a parameter the function lacks, a broken reference and the like. The
# headers' comments are read as documentation (doxygen_filter.awk); a
# member without one is listed all the same.
find_package(Doxygen QUIET)
option(LMK_API_DOCS "Build the API reference (Doxygen) and install it with the library" OFF)
if(NOT DOXYGEN_FOUND)
  if(LMK_API_DOCS)
    message(FATAL_ERROR "LMK_API_DOCS needs Doxygen (apt-get install doxygen)")
  endif()
  return()
endif()

set(LMK_API_DOCS_DIR ${PROJECT_BINARY_DIR}/docs/api)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${LMK_API_DOCS_DIR}/Doxyfile @ONLY)
file(GLOB LMK_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lib/include/lmk/*.h)
# A run that stopped at a warning leaves no stamp; pages of headers that are
# gone do not linger.
add_custom_command(OUTPUT ${LMK_API_DOCS_DIR}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LMK_API_DOCS_DIR}/html ${LMK_API_DOCS_DIR}/stamp
  COMMAND Doxygen::doxygen ${LMK_API_DOCS_DIR}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -E touch ${LMK_API_DOCS_DIR}/stamp
  DEPENDS ${LMK_API_DOCS_DIR}/Doxyfile ${LMK_PUBLIC_HEADERS} ${LMK_GENERATED_INCLUDE_DIR}/lmk/version.h
          ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/cmake/doxygen_filter.awk
  WORKING_DIRECTORY ${LMK_API_DOCS_DIR}
  COMMENT "API reference (Doxygen)"
  VERBATIM)
if(LMK_API_DOCS)
  add_custom_target(lmk_api_docs ALL DEPENDS ${LMK_API_DOCS_DIR}/stamp)
  install(DIRECTORY ${LMK_API_DOCS_DIR}/html/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/liblmk-dev/html
          COMPONENT dev)
else()
  add_custom_target(lmk_api_docs DEPENDS ${LMK_API_DOCS_DIR}/stamp)
endif()
