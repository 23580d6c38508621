# Makes the build refuse a layer that reaches up (see libraries.cmake):
# - check_layers.cmake runs with every build and fails on an #include of a folder that is not
#   the including folder's own or one below it;
# - each library is linked whole into a program of its own with only the libraries below it,
#   so a call into a layer above is an undefined reference.

# The folders each folder may include from, itself included.
set(IMPORTADOR_LAYERS
  "kit=kit"
  "platform=kit platform"
  "tables/dbf=kit platform tables/dbf"
  "tables/expr=kit platform tables/dbf tables/expr"
  "tables/cdx=kit platform tables/dbf tables/expr tables/cdx"
  "tables/table=kit platform tables/dbf tables/expr tables/cdx tables/table"
  "import=kit platform tables/dbf tables/expr tables/cdx tables/table import"
  "wingui=kit platform wingui"
  "cli=kit platform tables/dbf tables/expr tables/cdx tables/table import cli"
  "app=kit platform tables/dbf tables/expr tables/cdx tables/table import wingui app")

# The folders a library may include from are those of the libraries it links, all the way
# down: the two lists must agree.
function(importador_folders_below lib out)
  get_target_property(dir ${lib} IMPORTADOR_DIR)
  set(folders ${dir})
  get_target_property(deps ${lib} IMPORTADOR_DEPS)
  foreach(dep ${deps})
    if(TARGET ${dep})
      importador_folders_below(${dep} below)
      list(APPEND folders ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
foreach(lib ${IMPORTADOR_LIBRARIES})
  get_target_property(dir ${lib} IMPORTADOR_DIR)
  importador_folders_below(${lib} linked)
  set(allowed "")
  foreach(entry ${IMPORTADOR_LAYERS})
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 d)
    if(d STREQUAL dir)
      list(GET parts 1 allowed)
      separate_arguments(allowed)
    endif()
  endforeach()
  list(SORT linked)
  list(SORT allowed)
  if(NOT linked STREQUAL allowed)
    message(FATAL_ERROR "${lib}: links the folders '${linked}' but may include from '${allowed}'")
  endif()
endforeach()

add_custom_target(layers ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DLAYERS=${IMPORTADOR_LAYERS}"
          -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that no layer includes one above it" VERBATIM)

file(WRITE ${CMAKE_BINARY_DIR}/layer_check_main.cpp "int main() { return 0; }\n")
foreach(lib ${IMPORTADOR_LIBRARIES})
  get_target_property(deps ${lib} IMPORTADOR_DEPS)
  if(NOT deps)
    set(deps "")
  endif()
  add_executable(layer_check_${lib} ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
  target_link_libraries(layer_check_${lib} PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive ${deps})
  add_dependencies(layer_check_${lib} ${lib})
endforeach()
