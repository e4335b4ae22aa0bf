# Installs the build into a fresh prefix, checks that the package holds no path of the build,
# then configures, builds and runs programs outside the project against it.
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, BUILD_TYPE, CXX_COMPILER, LAUNCHER, EXTRA_FLAGS,
# SHARED (the libraries are shared ones).
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB package_files ${prefix}/lib/cmake/QXImageView/*.cmake)
if(NOT package_files)
  message(FATAL_ERROR "no package files under ${prefix}/lib/cmake/QXImageView")
endif()
foreach(file ${package_files})
  file(READ ${file} text)
  foreach(tree ${BUILD_DIR} ${SOURCE_DIR})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${tree}")
    endif()
  endforeach()
endforeach()

# Only the public API is installed: none of the test hosts or the binding's internals.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*.h)
list(LENGTH headers header_count)
if(header_count LESS 20)
  message(FATAL_ERROR "only ${header_count} headers installed: ${headers}")
endif()
foreach(private MemoryHost.h HostWidget.h QtHost.h FormWidget.h NativeEvents.h PixelRows.h
                AreaReduction.h)
  if("${headers}" MATCHES "(^|/)${private}")
    message(FATAL_ERROR "the private header ${private} is installed")
  endif()
endforeach()

# The libraries export the public API only: none of the binding's internals (the host and frame
# widgets, the native events) nor the engine's and the bitmaps' inner routines.
set(libraries "")
if(SHARED)
  file(GLOB libraries ${prefix}/lib/libQXImageView*.so.0)
  list(LENGTH libraries library_count)
  if(NOT library_count EQUAL 2)
    message(FATAL_ERROR "expected the two shared libraries, found: ${libraries}")
  endif()
endif()
foreach(library ${libraries})
  execute_process(COMMAND nm -DC --defined-only ${library} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT symbols MATCHES "qx::")
    message(FATAL_ERROR "nm ${library} (${rc}) lists no symbol of the API")
  endif()
  string(REGEX MATCHALL "[^\n]*qx::(THostWidget|TFormWidget|InstallNativeEventFilters|ReadFrameExtents|WatchPointerPositions|PrecisePosition|rows::|smoothing::|reduction::)[^\n]*"
         internal "${symbols}")
  if(internal)
    message(FATAL_ERROR "${library} exports internals:\n${internal}")
  endif()
endforeach()

# Every installed header compiles on its own against the installed tree: one source each.
set(each_dir ${WORK_DIR}/headers)
set(sources "")
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER ${header} name)
  file(WRITE ${each_dir}/${name}.cpp "#include <${header}>\n")
  list(APPEND sources ${name}.cpp)
endforeach()
file(WRITE ${each_dir}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(each_header LANGUAGES CXX)
find_package(QXImageView 0.1 REQUIRED)
add_library(each_header OBJECT ${sources})
target_link_libraries(each_header PRIVATE QXImageView::Widgets)
")

set(configure_args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                   -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(LAUNCHER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
if(EXTRA_FLAGS)
  list(APPEND configure_args "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
       "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
foreach(project consumer example headers designer)
  if(project STREQUAL "consumer")
    set(source ${SOURCE_DIR}/tests/package/consumer)
  elseif(project STREQUAL "headers")
    set(source ${each_dir})
  elseif(project STREQUAL "designer")
    set(source ${SOURCE_DIR}/tests/package/designer)
  else()
    set(source ${SOURCE_DIR}/examples)
  endif()
  run(${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/${project} ${configure_args})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${project} -j2)
endforeach()
run(${WORK_DIR}/consumer/core_check)
file(GLOB_RECURSE plugin ${prefix}/libqximageview_designer.so)
if(NOT plugin)
  message(FATAL_ERROR "no Designer plugin under ${prefix}")
endif()
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${WORK_DIR}/designer/designer_check
    ${plugin} ${SOURCE_DIR}/tests/package/designer/form.ui)
# At device pixel ratios 1, 1.5 and 2: every device pixel against the consumer's own renderer.
foreach(scale 1 1.5 2)
  run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=${scale}
      ${WORK_DIR}/consumer/consumer_check)
endforeach()

# Without CMake: a plain compiler command line from pkg-config, the widget consumer again.
file(GLOB pc_dir ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
                        pkg-config --cflags --libs QXImageViewWidgets
                OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT pc_flags MATCHES "-I${prefix}/.*-lQXImageViewWidgets")
  message(FATAL_ERROR "pkg-config QXImageViewWidgets (${rc}): ${pc_flags}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
get_filename_component(libdir ${pc_dir} DIRECTORY)
run(${LAUNCHER} ${CXX_COMPILER} ${extra} ${SOURCE_DIR}/tests/package/consumer/main.cpp ${pc_flags}
    -Wl,-rpath,${libdir} -o ${WORK_DIR}/pkgconfig_check)
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${WORK_DIR}/pkgconfig_check)
