# The web build's libraries, made from what Debian ships: Emscripten has no kissfft,
# Highway or GoogleTest of its own, and its ports would download from the internet.
#
# Defines the same targets the desktop build gets from pkg-config (PkgConfig::KISSFFT,
# PkgConfig::HWY) and from find_package(GTest), so the core's folders build unchanged.

# kissfft: Debian's source package, unpacked into the build folder on the first configure.
set(MORVEK_KISSFFT_DIR ${PROJECT_BINARY_DIR}/kissfft)
file(GLOB kissfftTrees ${MORVEK_KISSFFT_DIR}/kissfft-*/kiss_fftr.c)
if(NOT kissfftTrees)
  message(STATUS "Fetching Debian's kissfft source package into ${MORVEK_KISSFFT_DIR}")
  file(MAKE_DIRECTORY ${MORVEK_KISSFFT_DIR})
  execute_process(COMMAND apt-get source --quiet kissfft
                  WORKING_DIRECTORY ${MORVEK_KISSFFT_DIR}
                  RESULT_VARIABLE fetched OUTPUT_QUIET)
  file(GLOB kissfftTrees ${MORVEK_KISSFFT_DIR}/kissfft-*/kiss_fftr.c)
  if(NOT fetched EQUAL 0 OR NOT kissfftTrees)
    message(FATAL_ERROR "apt-get source kissfft failed; tools/install-deps.sh adds the deb-src entry it needs")
  endif()
endif()
list(GET kissfftTrees 0 kissfftFile)
get_filename_component(MORVEK_KISSFFT_SOURCE ${kissfftFile} DIRECTORY)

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
