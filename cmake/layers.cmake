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
  "tables=kit platform tables/dbf tables/expr tables/cdx tables"
  "import=kit platform tables/dbf tables/expr tables/cdx tables import"
  "kit/win=kit platform kit/win"
  "cli=kit platform tables/dbf tables/expr tables/cdx tables import cli"
  "app=kit platform tables/dbf tables/expr tables/cdx tables import kit/win app")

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
