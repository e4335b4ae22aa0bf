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
  set_property(TARGET ${target} PROPERTY QX_INCLUDE_ROOT ${root})
endfunction()

# The two libraries of the package, made of the layers' objects: qx_core (libQXImageViewCore,
# the headless layers) and qx_widgets_package (libQXImageViewWidgets, the Qt binding and the
# widget). Shared unless BUILD_SHARED_LIBS is OFF. Their export macros (QX_CORE_EXPORT in
# "qximageview/CoreExport.h", QX_WIDGETS_EXPORT in "qximageview/WidgetsExport.h") mark the
# public API; everything else is hidden.
include(GenerateExportHeader)
set(QX_EXPORT_ROOT ${CMAKE_BINARY_DIR}/include-roots/qx_export)
function(qx_add_package_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORT_NAME;BASE_NAME;EXPORT_HEADER" "" ${ARGN})
  add_library(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME} EXPORT_NAME ${ARG_EXPORT_NAME}
    # The soname's number changes with every release that breaks the ABI of the exported
    # classes (their layout, virtual functions or signatures); 0.1.x releases keep 0.
    VERSION ${PROJECT_VERSION} SOVERSION 0 LINKER_LANGUAGE CXX
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    # The widgets' library finds the core's beside it, also for a program whose own RUNPATH
    # does not reach its libraries' dependencies.
    INSTALL_RPATH "$ORIGIN")
  # The headers are C++20: a consumer compiles them in that standard without asking.
  target_compile_features(${target} INTERFACE cxx_std_20)
  target_include_directories(${target} INTERFACE
    $<BUILD_INTERFACE:${QX_EXPORT_ROOT}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND NOT QX_FUZZ)
    # Fuzz builds leave the coverage hooks to the fuzzer's runtime in the program.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  generate_export_header(${target} BASE_NAME ${ARG_BASE_NAME}
                         EXPORT_FILE_NAME ${QX_EXPORT_ROOT}/qximageview/${ARG_EXPORT_HEADER})
  install(FILES ${QX_EXPORT_ROOT}/qximageview/${ARG_EXPORT_HEADER}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qximageview COMPONENT Development)
endfunction()

# What the programs' own libraries (the demo form, the viewer's parts, the script reader) link:
# the package's shared libraries in a program that sets QX_LINKS_PACKAGE, the layers'
# static objects in any other (the tests, which reach internals the package does not export),
# so that no program holds two copies of a layer.
function(qx_add_package_link target package layer)
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QX_LINKS_PACKAGE>>,${package},${layer}>")
endfunction()

# A program on the package's libraries, found beside it through a path relative to itself
# wherever the prefix is installed.
function(qx_program_links_package target destination)
  file(RELATIVE_PATH to_lib ${CMAKE_INSTALL_PREFIX}/${destination}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES QX_LINKS_PACKAGE ON
                                             INSTALL_RPATH "$ORIGIN/${to_lib}")
endfunction()

# A layer: a static library of its own (PIC, compiled once) whose objects also go into the
# package library PACKAGE. Its headers are included as "<INCLUDE_DIR>/X.h"; HEADERS are those
# installed there (the public API; the others stay in the build tree).
function(qx_add_layer target)
  cmake_parse_arguments(ARG "" "INCLUDE_DIR;PACKAGE" "SOURCES;HEADERS;PUBLIC_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  qx_publish_headers(${target} NAME ${ARG_INCLUDE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${QX_EXPORT_ROOT}>)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  get_target_property(root ${target} QX_INCLUDE_ROOT)
  target_sources(${ARG_PACKAGE} PRIVATE $<TARGET_OBJECTS:${target}>)
  target_include_directories(${ARG_PACKAGE} INTERFACE $<BUILD_INTERFACE:${root}>)
  add_dependencies(${ARG_PACKAGE} ${target})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${ARG_INCLUDE_DIR}
          COMPONENT Development)
  list(TRANSFORM ARG_HEADERS PREPEND ${ARG_INCLUDE_DIR}/)
  set_property(GLOBAL APPEND PROPERTY QX_PUBLIC_HEADERS ${ARG_HEADERS})
endfunction()
