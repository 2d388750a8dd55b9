# The libraries the Windows build makes from source, since Debian packages them for Linux only:
# bzip2 and libdivsufsort from Debian's source packages (scripts/windows-sources unpacks them
# into NUVRA_WINDOWS_SOURCES), GoogleTest from Debian's googletest package. They get the names
# the Linux build finds them under, so the rest of the build does not tell the two apart.
set(NUVRA_WINDOWS_SOURCES "" CACHE PATH "Folder holding the unpacked bzip2 and libdivsufsort sources")
if(NOT IS_DIRECTORY "${NUVRA_WINDOWS_SOURCES}/bzip2" OR NOT IS_DIRECTORY "${NUVRA_WINDOWS_SOURCES}/libdivsufsort")
  message(FATAL_ERROR "NUVRA_WINDOWS_SOURCES must hold bzip2/ and libdivsufsort/ (run scripts/windows-sources)")
endif()

set(bzip2_dir "${NUVRA_WINDOWS_SOURCES}/bzip2")
add_library(bz2 STATIC
  ${bzip2_dir}/blocksort.c ${bzip2_dir}/huffman.c ${bzip2_dir}/crctable.c ${bzip2_dir}/randtable.c
  ${bzip2_dir}/compress.c ${bzip2_dir}/decompress.c ${bzip2_dir}/bzlib.c)
target_include_directories(bz2 SYSTEM PUBLIC ${bzip2_dir})
add_library(BZip2::BZip2 ALIAS bz2)

# libdivsufsort's two configured headers, with the values Debian's Linux build has.
set(divsufsort_dir "${NUVRA_WINDOWS_SOURCES}/libdivsufsort")
set(divsufsort_include "${CMAKE_CURRENT_BINARY_DIR}/divsufsort-include")
set(W64BIT "")
set(INCFILE "#include <inttypes.h>")
set(DIVSUFSORT_EXPORT "")
set(DIVSUFSORT_IMPORT "")
set(SAUCHAR_TYPE uint8_t)
set(SAINT32_TYPE int32_t)
set(SAINDEX_TYPE int32_t)
set(SAINT_PRId PRId32)
set(SAINDEX_PRId PRId32)
set(PROJECT_VERSION_FULL 2.0.1)
set(INLINE inline)
foreach(header IN ITEMS HAVE_INTTYPES_H HAVE_STDDEF_H HAVE_STDINT_H HAVE_STDLIB_H HAVE_STRING_H HAVE_SYS_TYPES_H)
  set(${header} 1)
endforeach()
configure_file(${divsufsort_dir}/include/divsufsort.h.cmake ${divsufsort_include}/divsufsort.h @ONLY)
configure_file(${divsufsort_dir}/include/config.h.cmake ${divsufsort_include}/config.h)
add_library(divsufsort STATIC
  ${divsufsort_dir}/lib/divsufsort.c ${divsufsort_dir}/lib/sssort.c ${divsufsort_dir}/lib/trsort.c
  ${divsufsort_dir}/lib/utils.c)
target_include_directories(divsufsort SYSTEM PUBLIC ${divsufsort_include} PRIVATE ${divsufsort_dir}/include)
target_compile_definitions(divsufsort PRIVATE HAVE_CONFIG_H=1)
add_library(PkgConfig::DIVSUFSORT ALIAS divsufsort)

# nlohmann-json is headers only: the Linux package's headers serve, seen through a folder of
# their own so that no other Linux header comes into view.
set(json_include "${CMAKE_CURRENT_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(NUVRA_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
