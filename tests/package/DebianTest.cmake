# Makes the Debian packages with cpack, unpacks them into a temporary root (never into the
# machine), builds a consumer against that root and runs the unpacked viewer.
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, BUILD_TYPE, CXX_COMPILER, LAUNCHER, VERSION.
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} -E chdir ${BUILD_DIR} cpack -G DEB -B ${WORK_DIR}/debs)
set(root ${WORK_DIR}/root)
foreach(package libqximageview0 libqximageview-dev qximageview)
  file(GLOB deb ${WORK_DIR}/debs/${package}_${VERSION}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "no package ${package} in ${WORK_DIR}/debs")
  endif()
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "${package}: Depends: ${depends}")
  # shlibdeps names the system's libraries: the C++ runtime for all, Qt for the widgets.
  if(NOT package STREQUAL "libqximageview-dev" AND NOT depends MATCHES "libstdc\\+\\+6")
    message(FATAL_ERROR "${package} lacks the dependencies dpkg-shlibdeps finds: ${depends}")
  endif()
  # The viewer's PNG reader inflates with libdeflate; its JPEG reader decodes with libjpeg.
  if(package STREQUAL "qximageview" AND NOT depends MATCHES "libdeflate0")
    message(FATAL_ERROR "qximageview does not depend on libdeflate0: ${depends}")
  endif()
  if(package STREQUAL "qximageview" AND NOT depends MATCHES "libjpeg62-turbo")
    message(FATAL_ERROR "qximageview does not depend on libjpeg62-turbo: ${depends}")
  endif()
  if(NOT package STREQUAL "libqximageview0" AND NOT depends MATCHES "libqximageview0 \\(= ")
    message(FATAL_ERROR "${package} does not depend on libqximageview0: ${depends}")
  endif()
  run(dpkg-deb -x ${deb} ${root})
endforeach()
foreach(file usr/lib/libQXImageViewCore.so.0 usr/include/qximageview/ImageEffectWidget.h
             usr/lib/pkgconfig/QXImageViewWidgets.pc usr/bin/qximageview usr/bin/qximageview-shot
             usr/share/applications/org.qximageview.QXImageView.desktop
             usr/share/man/man1/qximageview.1)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the packages hold no ${file}")
  endif()
endforeach()

set(configure_args -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                   -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(LAUNCHER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/consumer
    ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer -j2)
run(${WORK_DIR}/consumer/core_check)
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${WORK_DIR}/consumer/consumer_check)

# The unpacked viewer finds the unpacked libraries through its own relative path.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        ${root}/usr/bin/qximageview --version
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "${VERSION}")
  message(FATAL_ERROR "qximageview --version (${rc}): ${out}${err}")
endif()
execute_process(COMMAND ldd ${root}/usr/bin/qximageview OUTPUT_VARIABLE libraries)
if(NOT libraries MATCHES "libQXImageViewWidgets.so.0 => ${root}/usr/bin/../lib/")
  message(FATAL_ERROR "the unpacked viewer links libraries outside the packages:\n${libraries}")
endif()
