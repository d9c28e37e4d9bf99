# Runs inside CPack after the install rules have filled the staging tree: the licence goes into
# Debian's machine-readable copyright file (the full text is the system's own GPL-3), the
# changelog and the manual pages are compressed as Debian's policy asks.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(source ${CPACK_HALVEX_DEBIAN_DIR})
file(GLOB_RECURSE trees LIST_DIRECTORIES true "${root}/*/share/doc/halvex")
foreach(doc ${trees})
  if(IS_DIRECTORY "${doc}")
    file(REMOVE "${doc}/LICENSE")
    file(COPY_FILE "${source}/copyright" "${doc}/copyright")
    file(COPY_FILE "${source}/changelog" "${doc}/changelog")
    execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
file(GLOB_RECURSE pages "${root}/*/share/man/man1/*.1")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
