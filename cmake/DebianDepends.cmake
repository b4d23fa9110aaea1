# Read by cpack when it starts (CPACK_PROJECT_CONFIG_FILE): adds to the Debian
# package's Depends the shared libraries that the program and its module link,
# as dpkg-shlibdeps names them. Set by cmake/Install.cmake:
#   CPACK_LEXORVIA_DPKG_SHLIBDEPS   the dpkg-shlibdeps program
#   CPACK_LEXORVIA_ELF_FILES        the program and its modules in the build tree
#   CPACK_LEXORVIA_WORK_DIR         a scratch folder
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_LEXORVIA_DPKG_SHLIBDEPS)
  set(work ${CPACK_LEXORVIA_WORK_DIR})
  file(REMOVE_RECURSE ${work})
  # dpkg-shlibdeps wants to run in a source tree; an empty control file is
  # enough for it.
  file(WRITE ${work}/debian/control "")
  set(args)
  foreach(elf IN LISTS CPACK_LEXORVIA_ELF_FILES)
    list(APPEND args -e ${elf})
  endforeach()
  execute_process(COMMAND ${CPACK_LEXORVIA_DPKG_SHLIBDEPS} -O ${args}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${work})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${err}")
  endif()
  if(NOT out MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps named no libraries: ${out}${err}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
