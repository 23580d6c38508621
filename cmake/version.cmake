# The version of the release is written once, in VERSION at the top of the tree. The programs'
# version resources and manifest, the batch tool's --version and --help, and the release's zip
# (scripts/release.sh) all take it from there, so they cannot drift apart.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION IMPORTADOR_VERSION LIMIT_COUNT 1)
string(STRIP "${IMPORTADOR_VERSION}" IMPORTADOR_VERSION)
if(NOT IMPORTADOR_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION: '${IMPORTADOR_VERSION}' is not four numbers such as 1.0.0.1")
endif()
set(IMPORTADOR_VERSION_COMMAS "")
foreach(i 1 2 3 4)
  # A Windows file version holds each part in 16 bits.
  if(CMAKE_MATCH_${i} GREATER 65535)
    message(FATAL_ERROR "VERSION: each part of '${IMPORTADOR_VERSION}' must be at most 65535")
  endif()
  list(APPEND IMPORTADOR_VERSION_COMMAS ${CMAKE_MATCH_${i}})
endforeach()
string(REPLACE ";" "," IMPORTADOR_VERSION_COMMAS "${IMPORTADOR_VERSION_COMMAS}")

# Generated into the build tree; configure_file also makes CMake run again when they change.
set(IMPORTADOR_GENERATED ${CMAKE_BINARY_DIR}/generated)
set(IMPORTADOR_MANIFEST ${IMPORTADOR_GENERATED}/importador.manifest)
configure_file(${CMAKE_SOURCE_DIR}/cmake/importador_version.h.in
               ${IMPORTADOR_GENERATED}/importador_version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/importador.manifest ${IMPORTADOR_MANIFEST} @ONLY)
include_directories(${IMPORTADOR_GENERATED})
