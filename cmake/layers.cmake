# quavik_include_root(<target> <folder>): <target> and whatever links it reach the headers of
# src/<folder> as "<folder>/<file>.h", and nothing else of src/. The root is a folder of the build
# tree holding one link, <folder> -> src/<folder>.
function(quavik_include_root target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root ${PROJECT_BINARY_DIR}/layers/${root_name})
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# quavik_layer(<target> <folder> <sources...>): the static library of one layer.
function(quavik_layer target folder)
  add_library(${target} STATIC ${ARGN})
  quavik_include_root(${target} ${folder})
  target_link_libraries(${target} PRIVATE quavik_warnings)
  # The web-view module links the lower layers too.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
