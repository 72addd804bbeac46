# lmk_gdal_abi_dependency(<variable>): sets <variable> to the name of the GDAL
# ABI a plugin built against the GDAL found here is tied to,
# gdal-abi-<major>-<minor>-<patch>, where the distribution's GDAL library
# package provides that name (as Debian's plugins depend on it), and to ""
# where none does (bookworm's libgdal32, for one): then dpkg-shlibdeps'
# dependency on the library package, named after its soname, stays alone.
function(lmk_gdal_abi_dependency variable)
  set(${variable} "" PARENT_SCOPE)
  find_program(LMK_DPKG_QUERY dpkg-query)
  if(NOT LMK_DPKG_QUERY OR NOT GDAL_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    return()
  endif()
  set(abi "gdal-abi-${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
  execute_process(COMMAND ${LMK_DPKG_QUERY} -W -f "\${Provides}\n" "libgdal[0-9]*"
                  OUTPUT_VARIABLE provides ERROR_QUIET RESULT_VARIABLE status)
  string(REGEX REPLACE "[ \n]" "," provides ",${provides},")
  if(status EQUAL 0 AND provides MATCHES ",${abi}(,|\\()")
    set(${variable} ${abi} PARENT_SCOPE)
  endif()
endfunction()
