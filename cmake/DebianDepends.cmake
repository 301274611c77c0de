# Run by cpack: the package's dependencies are the Debian packages that own the runtime files the
# programs use here (CPACK_ORV_RUNTIME_FILES), each at least at the upstream version installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR CPACK_DEBIAN_PACKAGE_DEPENDS)
  return()
endif()

set(owners)
foreach(file ${CPACK_ORV_RUNTIME_FILES})
  # Merged /usr: a file may be registered under /lib rather than /usr/lib.
  string(REGEX REPLACE "^/usr/" "/" unmerged "${file}")
  execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    execute_process(COMMAND dpkg-query -S ${unmerged} OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(failed)
    message(FATAL_ERROR "No Debian package owns ${file}; the package's dependencies cannot be named")
  endif()
  # "libqt6core6:amd64: /usr/lib/..." -> libqt6core6
  string(REGEX MATCH "^[^:]+" owner "${found}")
  list(APPEND owners ${owner})
endforeach()
list(REMOVE_DUPLICATES owners)

set(depends)
foreach(owner ${owners})
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${owner} OUTPUT_VARIABLE version ERROR_QUIET)
  # 7:5.1.9-0+deb12u1 -> 7:5.1.9, 6.4.2+dfsg-10 -> 6.4.2: the upstream version, epoch kept.
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  string(REGEX REPLACE "[+~].*$" "" version "${version}")
  if(version)
    list(APPEND depends "${owner} (>= ${version})")
  else()
    list(APPEND depends "${owner}")
  endif()
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Package dependencies: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
