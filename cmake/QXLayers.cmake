# Each layer publishes only its own headers, under the include prefix "qximageview/<name>/", where the
# name is the layer's folder in the tree, so that an include path leads to its file.
# The build tree gets one include root per layer (a directory holding a link to the layer's
# folder), so a layer that includes a header of a layer it does not link fails to compile.
function(qx_publish_headers target)
  cmake_parse_arguments(ARG "" "NAME;PREFIX" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  if(ARG_PREFIX)
    set(link ${root}/${ARG_PREFIX}/${ARG_NAME})
  else()
    set(link ${root}/${ARG_NAME})
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${link})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_property(TARGET ${target} PROPERTY QX_HEADER_DESTINATION
               ${CMAKE_INSTALL_INCLUDEDIR}/${ARG_PREFIX}/${ARG_NAME})
endfunction()

# A library of the installed package: its headers go under include/qximageview/<name>/.
function(qx_add_layer target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  qx_publish_headers(${target} NAME ${ARG_NAME} PREFIX qximageview)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qximageview/${ARG_NAME})
endfunction()
