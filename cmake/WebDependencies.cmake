# The web build's libraries, made from what Debian ships: Emscripten has no kissfft,
# Highway, utf8proc, Expat or GoogleTest of its own, and its ports would download from the internet.
#
# Defines the same targets the desktop build gets from pkg-config (PkgConfig::KISSFFT,
# PkgConfig::HWY, PkgConfig::UTF8PROC, PkgConfig::EXPAT) and from find_package(GTest), so the
# core's folders build unchanged.

# morvek_debian_source(PACKAGE MARKER VAR): the folder of Debian's source package PACKAGE,
# unpacked into the build folder on the first configure; MARKER is a file inside its tree.
function(morvek_debian_source package marker var)
  set(into ${PROJECT_BINARY_DIR}/${package})
  file(GLOB trees ${into}/${package}-*/${marker})
  if(NOT trees)
    message(STATUS "Fetching Debian's ${package} source package into ${into}")
    file(MAKE_DIRECTORY ${into})
    execute_process(COMMAND apt-get source --quiet ${package}
                    WORKING_DIRECTORY ${into}
                    RESULT_VARIABLE fetched OUTPUT_QUIET)
    file(GLOB trees ${into}/${package}-*/${marker})
    if(NOT fetched EQUAL 0 OR NOT trees)
      message(FATAL_ERROR "apt-get source ${package} failed; tools/install-deps.sh adds the deb-src entry it needs")
    endif()
  endif()
  list(GET trees 0 found)
  string(REPLACE "/${marker}" "" found ${found})
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# kissfft
morvek_debian_source(kissfft kiss_fftr.c MORVEK_KISSFFT_SOURCE)

# The float build, as Debian's libkissfft-float.
add_library(morvek_kissfft STATIC ${MORVEK_KISSFFT_SOURCE}/kiss_fft.c ${MORVEK_KISSFFT_SOURCE}/kiss_fftr.c)
target_compile_definitions(morvek_kissfft PUBLIC kiss_fft_scalar=float)
target_include_directories(morvek_kissfft SYSTEM PUBLIC ${MORVEK_KISSFFT_SOURCE})
target_compile_options(morvek_kissfft PRIVATE -w)
add_library(PkgConfig::KISSFFT INTERFACE IMPORTED)
target_link_libraries(PkgConfig::KISSFFT INTERFACE morvek_kissfft)

# Its licence goes out with the page that contains it.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/licenses)
configure_file(${MORVEK_KISSFFT_SOURCE}/COPYING ${PROJECT_BINARY_DIR}/licenses/kissfft-COPYING.txt COPYONLY)
configure_file(${MORVEK_KISSFFT_SOURCE}/LICENSES/BSD-3-Clause ${PROJECT_BINARY_DIR}/licenses/kissfft-BSD-3-Clause.txt
               COPYONLY)

# utf8proc, for the order of names: one C file, built as Debian's libutf8proc.
morvek_debian_source(utf8proc utf8proc.c MORVEK_UTF8PROC_SOURCE)
add_library(morvek_utf8proc STATIC ${MORVEK_UTF8PROC_SOURCE}/utf8proc.c)
target_compile_definitions(morvek_utf8proc PUBLIC UTF8PROC_STATIC)
target_include_directories(morvek_utf8proc SYSTEM PUBLIC ${MORVEK_UTF8PROC_SOURCE})
target_compile_options(morvek_utf8proc PRIVATE -w)
add_library(PkgConfig::UTF8PROC INTERFACE IMPORTED)
target_link_libraries(PkgConfig::UTF8PROC INTERFACE morvek_utf8proc)
configure_file(${MORVEK_UTF8PROC_SOURCE}/LICENSE.md ${PROJECT_BINARY_DIR}/licenses/utf8proc-LICENSE.md COPYONLY)

# Expat, for XSPF playlists, by its own CMake build: the library alone, static.
morvek_debian_source(expat expat/lib/xmlparse.c MORVEK_EXPAT_SOURCE)
foreach(option BUILD_TOOLS BUILD_EXAMPLES BUILD_TESTS SHARED_LIBS BUILD_DOCS BUILD_PKGCONFIG ENABLE_INSTALL)
  set(EXPAT_${option} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${MORVEK_EXPAT_SOURCE}/expat ${PROJECT_BINARY_DIR}/expat-build EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(expat PRIVATE -w)
# Debian's security patches test "XML_DTD == 1", as its autotools build defines it; CMake's
# template defines it empty.
set(expatConfig ${PROJECT_BINARY_DIR}/expat-build/expat_config.h)
file(READ ${expatConfig} expatConfigText)
string(REGEX REPLACE "#define XML_DTD\n" "#define XML_DTD 1\n" expatConfigText "${expatConfigText}")
file(WRITE ${expatConfig} "${expatConfigText}")
add_library(PkgConfig::EXPAT INTERFACE IMPORTED)
target_link_libraries(PkgConfig::EXPAT INTERFACE expat)
configure_file(${MORVEK_EXPAT_SOURCE}/expat/COPYING ${PROJECT_BINARY_DIR}/licenses/expat-COPYING.txt COPYONLY)

# Highway, header-only for its one WebAssembly target. Only the hwy folder is exposed:
# the rest of /usr/include would put glibc's headers in front of Emscripten's.
find_path(MORVEK_HWY_HEADERS hwy/highway.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(hwyIncludeDir ${PROJECT_BINARY_DIR}/hwy-include)
file(MAKE_DIRECTORY ${hwyIncludeDir})
file(CREATE_LINK ${MORVEK_HWY_HEADERS}/hwy ${hwyIncludeDir}/hwy SYMBOLIC)
add_library(PkgConfig::HWY INTERFACE IMPORTED)
target_include_directories(PkgConfig::HWY SYSTEM INTERFACE ${hwyIncludeDir})
target_compile_definitions(PkgConfig::HWY INTERFACE HWY_COMPILE_ONLY_STATIC=1)
target_compile_options(PkgConfig::HWY INTERFACE -msimd128)

# GoogleTest from the sources libgtest-dev ships, for the core's tests under node;
# it names its targets GTest::gtest, GTest::gmock and so on itself.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
