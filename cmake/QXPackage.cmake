# The installed CMake package QXImageView: QXImageView::Core (libQXImageViewCore: graphics,
# controls, engine, view; no Qt) and QXImageView::Widgets (libQXImageViewWidgets: the Qt binding
# and the widget). The libraries themselves are made in cmake/QXLayers.cmake.
include(CMakePackageConfigHelpers)

set(QX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QXImageView)

add_library(QXImageView::Core ALIAS qx_core)
set(QX_PACKAGE_TARGETS qx_core)
if(QX_BUILD_QT)
  add_library(QXImageView::Widgets ALIAS qx_widgets_package)
  list(APPEND QX_PACKAGE_TARGETS qx_widgets_package)
  set(QX_PACKAGE_WITH_WIDGETS ON)
else()
  set(QX_PACKAGE_WITH_WIDGETS OFF)
endif()

install(TARGETS ${QX_PACKAGE_TARGETS} EXPORT QXImageViewTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
                NAMELINK_COMPONENT Development)
install(EXPORT QXImageViewTargets NAMESPACE QXImageView:: DESTINATION ${QX_PACKAGE_DIR}
        COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QXImageViewConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QXImageViewConfig.cmake
                              INSTALL_DESTINATION ${QX_PACKAGE_DIR})
# 0.x releases are compatible within their minor version only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QXImageViewConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QXImageViewConfig.cmake
              ${PROJECT_BINARY_DIR}/QXImageViewConfigVersion.cmake
        DESTINATION ${QX_PACKAGE_DIR} COMPONENT Development)

# pkg-config files for consumers without CMake. The prefix is found from the file's own place,
# so the files stay right for whatever prefix the tree is installed to.
set(QX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QX_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${QX_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QX_PC_TO_PREFIX "${QX_PC_TO_PREFIX}")
set(QX_PC_FILES QXImageViewCore)
if(QX_BUILD_QT)
  list(APPEND QX_PC_FILES QXImageViewWidgets)
  set(QX_PC_WIDGETS_PRIVATE "")
  if(QX_XCB_LIBRARY AND NOT BUILD_SHARED_LIBS)
    set(QX_PC_WIDGETS_PRIVATE -lxcb)
  endif()
endif()
foreach(pc ${QX_PC_FILES})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${QX_PKGCONFIG_DIR}
          COMPONENT Development)
endforeach()
