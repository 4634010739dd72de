# Run by CPack on the staged package tree: gzips the manual pages and the documents, as
# Debian's policy asks, all but the copyright file. -n leaves out name and time, so every
# build gives the same bytes.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/share/man/man[1-9]/[^/]+\\.[1-9]$|/share/doc/morvek/[^/]+$")
list(FILTER staged EXCLUDE REGEX "/copyright$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
