# The web build's libraries, made from what Debian ships: Emscripten has no kissfft,
# Highway, utf8proc, Expat, picture decoders or GoogleTest of its own, and its ports would download
# from the internet.
#
# Defines the same targets the desktop build gets from pkg-config (PkgConfig::KISSFFT,
# PkgConfig::HWY, PkgConfig::UTF8PROC, PkgConfig::EXPAT, PkgConfig::PICTURE_CODECS and stb's
# STB_INCLUDE_DIRS) and from find_package(GTest), so the core's folders build unchanged.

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

# The picture behind the band: libjpeg-turbo, libpng over zlib and libwebp, the decoders the
# capture and the show link, so that the page decodes a picture to the same pixels. Each is built
# as Debian's static library is, without SIMD (WebAssembly has none of their kernels); their SIMD
# paths are exact to the plain C ones, which the page's frames against the capture's hold.
morvek_debian_source(zlib inflate.c MORVEK_ZLIB_SOURCE)
add_library(morvek_zlib STATIC)
foreach(file adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil)
  target_sources(morvek_zlib PRIVATE ${MORVEK_ZLIB_SOURCE}/${file}.c)
endforeach()
target_include_directories(morvek_zlib SYSTEM PUBLIC ${MORVEK_ZLIB_SOURCE})
target_compile_options(morvek_zlib PRIVATE -w)
configure_file(${MORVEK_ZLIB_SOURCE}/LICENSE ${PROJECT_BINARY_DIR}/licenses/zlib-LICENSE.txt COPYONLY)

# libpng with the configuration its own builds ship by default (the simplified reader included).
morvek_debian_source(libpng1.6 pngread.c MORVEK_PNG_SOURCE)
set(pngConfigDir ${PROJECT_BINARY_DIR}/libpng-config)
configure_file(${MORVEK_PNG_SOURCE}/scripts/pnglibconf.h.prebuilt ${pngConfigDir}/pnglibconf.h COPYONLY)
add_library(morvek_png STATIC)
foreach(file png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
             pngwtran pngwutil)
  target_sources(morvek_png PRIVATE ${MORVEK_PNG_SOURCE}/${file}.c)
endforeach()
target_include_directories(morvek_png SYSTEM PUBLIC ${MORVEK_PNG_SOURCE} ${pngConfigDir})
target_link_libraries(morvek_png PUBLIC morvek_zlib)
target_compile_options(morvek_png PRIVATE -w)
configure_file(${MORVEK_PNG_SOURCE}/LICENSE ${PROJECT_BINARY_DIR}/licenses/libpng-LICENSE.txt COPYONLY)

# libwebp's decoder, the sources of its libwebpdecoder.
morvek_debian_source(libwebp src/dec/webp_dec.c MORVEK_WEBP_SOURCE)
add_library(morvek_webp STATIC)
foreach(file dec/alpha_dec dec/buffer_dec dec/frame_dec dec/idec_dec dec/io_dec dec/quant_dec dec/tree_dec
             dec/vp8_dec dec/vp8l_dec dec/webp_dec
             dsp/alpha_processing dsp/cpu dsp/dec dsp/dec_clip_tables dsp/filters dsp/lossless dsp/rescaler
             dsp/upsampling dsp/yuv
             utils/bit_reader_utils utils/color_cache_utils utils/filters_utils utils/huffman_utils
             utils/quant_levels_dec_utils utils/rescaler_utils utils/random_utils utils/thread_utils utils/utils)
  target_sources(morvek_webp PRIVATE ${MORVEK_WEBP_SOURCE}/src/${file}.c)
endforeach()
target_include_directories(morvek_webp PRIVATE ${MORVEK_WEBP_SOURCE})
target_include_directories(morvek_webp SYSTEM PUBLIC ${MORVEK_WEBP_SOURCE}/src)
target_compile_options(morvek_webp PRIVATE -w)
configure_file(${MORVEK_WEBP_SOURCE}/COPYING ${PROJECT_BINARY_DIR}/licenses/libwebp-COPYING.txt COPYONLY)
configure_file(${MORVEK_WEBP_SOURCE}/PATENTS ${PROJECT_BINARY_DIR}/licenses/libwebp-PATENTS.txt COPYONLY)

# libjpeg-turbo's TurboJPEG library, from the sources its CMake build lists for turbojpeg-static,
# with the configuration headers written here: its own configure step misjudges size_t under
# Emscripten and stamps the build's date. Configured as Debian's (the libjpeg 6.2 interface,
# arithmetic coding, memory sources).
morvek_debian_source(libjpeg-turbo turbojpeg.c MORVEK_JPEG_SOURCE)
function(morvek_jpeg_config into)
  set(JPEG_LIB_VERSION 62)
  set(VERSION 2.1.5)
  set(LIBJPEG_TURBO_VERSION_NUMBER 2001005)
  set(C_ARITH_CODING_SUPPORTED 1)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(BITS_IN_JSAMPLE 8)
  set(BUILD "Debian")
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "__thread")
  set(CMAKE_PROJECT_NAME libjpeg-turbo)
  set(SIZE_T 4)
  set(HAVE_BUILTIN_CTZL 1)
  set(COPYRIGHT_YEAR "1991-2023")
  foreach(header jconfig jconfigint jversion)
    configure_file(${MORVEK_JPEG_SOURCE}/${header}.h.in ${into}/${header}.h)
  endforeach()
endfunction()
set(jpegConfigDir ${PROJECT_BINARY_DIR}/libjpeg-turbo-config)
morvek_jpeg_config(${jpegConfigDir})
add_library(morvek_turbojpeg STATIC)
foreach(file jcapimin jcapistd jccoefct jccolor jcdctmgr jchuff jcicc jcinit jcmainct jcmarker jcmaster jcomapi
             jcparam jcphuff jcprepct jcsample jctrans jdapimin jdapistd jdatadst jdatasrc jdcoefct jdcolor jddctmgr
             jdhuff jdicc jdinput jdmainct jdmarker jdmaster jdmerge jdphuff jdpostct jdsample jdtrans jerror jfdctflt
             jfdctfst jfdctint jidctflt jidctfst jidctint jidctred jquant1 jquant2 jutils jmemmgr jmemnobs jaricom
             jcarith jdarith jsimd_none turbojpeg transupp jdatadst-tj jdatasrc-tj rdbmp rdppm wrbmp wrppm)
  target_sources(morvek_turbojpeg PRIVATE ${MORVEK_JPEG_SOURCE}/${file}.c)
endforeach()
target_compile_definitions(morvek_turbojpeg PRIVATE BMP_SUPPORTED PPM_SUPPORTED)
target_include_directories(morvek_turbojpeg PRIVATE ${jpegConfigDir})
target_include_directories(morvek_turbojpeg SYSTEM PUBLIC ${MORVEK_JPEG_SOURCE})
target_compile_options(morvek_turbojpeg PRIVATE -w)
configure_file(${MORVEK_JPEG_SOURCE}/LICENSE.md ${PROJECT_BINARY_DIR}/licenses/libjpeg-turbo-LICENSE.md COPYONLY)
configure_file(${MORVEK_JPEG_SOURCE}/README.ijg ${PROJECT_BINARY_DIR}/licenses/libjpeg-turbo-README.ijg.txt COPYONLY)

add_library(PkgConfig::PICTURE_CODECS INTERFACE IMPORTED)
target_link_libraries(PkgConfig::PICTURE_CODECS INTERFACE morvek_turbojpeg morvek_png morvek_webp)

# stb_image_resize, which scales the picture, from Debian's header as the desktop takes it; only
# stb's folder is exposed, as Highway's below.
find_path(MORVEK_STB_HEADERS stb_image_resize.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(STB_INCLUDE_DIRS ${MORVEK_STB_HEADERS})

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
