# The libraries of the program, one a folder, each linked only to the layers below it:
#
#   kit  <-  platform  <-  tables/dbf  <-  tables/expr  <-  tables/cdx  <-  tables/table  <-  import
#   wingui (the window kit) <- platform                 cli, app <- import (app also wingui)
#
# A library that reaches up does not build: layers.cmake checks every #include against the
# edges below, and a program per library links it whole with nothing above it.
# Included by the main build and by the fuzz build; IMPORTADOR_ROOT is the source tree.

# Platform code lives in files ending in _posix.cpp or _windows.cpp, in any folder; only the
# half for the platform being built is compiled.
function(importador_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${IMPORTADOR_ROOT}/${dir}/*.cpp)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The program's own code builds without a warning: a new one stops the build where it appears
# instead of scrolling by in a log. Only the program's targets (these libraries, the programs):
# the tests and the code of others are left to warn.
function(importador_werror target)
  if(IMPORTADOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# importador_library(NAME DIR [DEPS lib...]): the static library of folder DIR.
set(IMPORTADOR_LIBRARIES "")
function(importador_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  importador_sources(srcs ${dir})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${IMPORTADOR_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX IMPORTADOR_DIR ${dir}
                                           IMPORTADOR_DEPS "${ARG_DEPS}")
  importador_werror(${name})
  set(IMPORTADOR_LIBRARIES ${IMPORTADOR_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()
define_property(TARGET PROPERTY IMPORTADOR_DIR BRIEF_DOCS "folder" FULL_DOCS "folder")
define_property(TARGET PROPERTY IMPORTADOR_DEPS BRIEF_DOCS "layers below" FULL_DOCS "layers")

importador_library(importador_kit kit)
importador_library(importador_platform platform DEPS importador_kit)
importador_library(importador_dbf tables/dbf DEPS importador_platform)
importador_library(importador_expr tables/expr DEPS importador_dbf)
importador_library(importador_cdx tables/cdx DEPS importador_expr)
importador_library(importador_tables tables/table DEPS importador_cdx)
importador_library(importador_import import DEPS importador_tables)
if(WIN32)
  # The kind button and the wait window draw with these; all are part of Windows.
  importador_library(importador_winkit wingui DEPS importador_platform uxtheme msimg32 gdi32
                                                    user32 version)
else()
  importador_library(importador_winkit wingui DEPS importador_platform)
endif()
