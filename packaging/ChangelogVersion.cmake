# morvek_check_changelog(CHANGELOG VERSION): stops unless the top entry of the Debian changelog
# CHANGELOG is for the upstream version VERSION, so that no package describes another release.
# Only the upstream part counts: an epoch ("2:"), a Debian revision ("-1") and what a
# distribution adds to a version of its own (a binNMU's "+b1", an NMU's "+nmu1", a backport's
# "~bpo12+1", a stable update's "+deb12u1") leave the programs' version as it is.
# Also a script: cmake -DCHANGELOG=FILE -DVERSION=V -P ChangelogVersion.cmake
function(morvek_check_changelog changelog version)
  file(STRINGS ${changelog} top LIMIT_COUNT 1)
  if(NOT top MATCHES "^morvek \\((([0-9]+:)?([^-+~)]+)[^)]*)\\) ")
    message(FATAL_ERROR "${changelog} does not start with an entry for morvek: ${top}")
  endif()
  if(NOT CMAKE_MATCH_3 STREQUAL version)
    message(FATAL_ERROR "${changelog} starts with an entry for version ${CMAKE_MATCH_1}, "
                        "whose upstream part ${CMAKE_MATCH_3} is not the project's version ${version}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  morvek_check_changelog(${CHANGELOG} ${VERSION})
endif()
