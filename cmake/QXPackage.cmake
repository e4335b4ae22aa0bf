# The installed CMake package QXImageView: QXImageView::Core (graphics, controls, engine, view;
# no Qt) and QXImageView::Widgets (the Qt binding and the widget).
include(CMakePackageConfigHelpers)

set(QX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QXImageView)

add_library(qx_core INTERFACE)
target_link_libraries(qx_core INTERFACE qx_graphics qx_controls qx_engine qx_view)
# The headers are C++20: a consumer compiles them in that standard without asking.
target_compile_features(qx_core INTERFACE cxx_std_20)
set_target_properties(qx_core PROPERTIES EXPORT_NAME Core)
add_library(QXImageView::Core ALIAS qx_core)
set(QX_PACKAGE_TARGETS qx_core qx_graphics qx_controls qx_engine qx_view)

if(QX_BUILD_QT)
  add_library(qx_widgets_package INTERFACE)
  target_link_libraries(qx_widgets_package INTERFACE qx_core qx_widgets qx_qt)
  set_target_properties(qx_widgets_package PROPERTIES EXPORT_NAME Widgets)
  add_library(QXImageView::Widgets ALIAS qx_widgets_package)
  list(APPEND QX_PACKAGE_TARGETS qx_widgets_package qx_qt qx_widgets)
  set(QX_PACKAGE_WITH_WIDGETS ON)
else()
  set(QX_PACKAGE_WITH_WIDGETS OFF)
endif()

install(TARGETS ${QX_PACKAGE_TARGETS} EXPORT QXImageViewTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT QXImageViewTargets NAMESPACE QXImageView:: DESTINATION ${QX_PACKAGE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QXImageViewConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QXImageViewConfig.cmake
                              INSTALL_DESTINATION ${QX_PACKAGE_DIR})
# 0.x releases are compatible within their minor version only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QXImageViewConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QXImageViewConfig.cmake
              ${PROJECT_BINARY_DIR}/QXImageViewConfigVersion.cmake
        DESTINATION ${QX_PACKAGE_DIR})
