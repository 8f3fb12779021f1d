# libxml2: the system's, or, with QUORVAN_LIBXML2_PREFIX, a static build of
# the same Debian source made with AddressSanitizer and UndefinedBehaviorSanitizer
# (tools/build-libxml2-asan.sh builds it and prints its folder). The system's
# library is uninstrumented: a fault inside it shows only when its damage
# surfaces elsewhere. Every target links LibXml2::LibXml2 either way.
set(QUORVAN_LIBXML2_PREFIX "" CACHE PATH
    "Folder of a libxml2 built with ASan+UBSan (tools/build-libxml2-asan.sh) to link instead of the system's")

if(NOT QUORVAN_LIBXML2_PREFIX)
  find_package(LibXml2 REQUIRED)
  return()
endif()

set(_libxml2_archive ${QUORVAN_LIBXML2_PREFIX}/lib/libxml2.a)
set(_libxml2_include ${QUORVAN_LIBXML2_PREFIX}/include/libxml2)
if(NOT EXISTS ${_libxml2_archive} OR NOT EXISTS ${_libxml2_include}/libxml/parser.h)
  message(FATAL_ERROR "QUORVAN_LIBXML2_PREFIX=${QUORVAN_LIBXML2_PREFIX} holds no libxml2 build; "
                      "tools/build-libxml2-asan.sh makes one and prints its folder")
endif()
# Its objects call the sanitizer runtime, which only a sanitized build links.
if(NOT SANITIZE STREQUAL "address" AND NOT FUZZ)
  message(FATAL_ERROR "The libxml2 of QUORVAN_LIBXML2_PREFIX is built with ASan+UBSan: "
                      "configure with -DSANITIZE=address or -DFUZZ=ON, and clang")
endif()
if(NOT CMAKE_C_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The libxml2 of QUORVAN_LIBXML2_PREFIX is built with clang's sanitizer runtime: "
                      "configure with CC=clang CXX=clang++")
endif()

# What Debian's build links besides (its libxml-2.0.pc, Libs.private).
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(Threads REQUIRED)

add_library(LibXml2::LibXml2 STATIC IMPORTED)
set_target_properties(LibXml2::LibXml2 PROPERTIES
  IMPORTED_LOCATION ${_libxml2_archive}
  INTERFACE_INCLUDE_DIRECTORIES ${_libxml2_include}
  INTERFACE_LINK_LIBRARIES "ICU::i18n;ICU::uc;ICU::data;ZLIB::ZLIB;LibLZMA::LibLZMA;Threads::Threads;m;dl")
message(STATUS "libxml2: ${_libxml2_archive} (sanitized, static)")
