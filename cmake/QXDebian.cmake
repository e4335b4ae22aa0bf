# Debian packages from the build tree: `cpack -G DEB` makes libqximageview0 (the shared
# libraries), libqximageview-dev (headers, CMake and pkg-config files, the Designer plugin, the
# API reference) and qximageview (the programs, their desktop files and man pages), each
# package one install component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qximageview)
set(CPACK_PACKAGE_VENDOR "QXImageView")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Image view control and picture viewer")
set(CPACK_PACKAGE_CONTACT "QXImageView developers <dev@qximageview.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Programs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QX_HOMEPAGE})
# Dependencies on the system's libraries come from dpkg-shlibdeps (libdeflate0 and
# libjpeg62-turbo for the viewer's PNG and JPEG readers among them; building needs
# libdeflate-dev and libjpeg-dev, which scripts/install-deps installs);
# the packages' own on each other are exact, as they are built together.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(QX_DEB_LIBRARY "libqximageview0 (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqximageview0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Image view control: shared libraries\n The image view control and its Qt 6 widget, qx::ImageEffectWidget.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqximageview-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QX_DEB_LIBRARY}, qt6-base-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Image view control: development files\n Headers, CMake package QXImageView, pkg-config files, the Qt Designer plugin\n and the API reference.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME qximageview)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${QX_DEB_LIBRARY}")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "Picture viewer on the image view control\n qximageview shows a picture, zooms into a part, reads its pixels and crops it;\n qximageview-shot takes screenshots of the view from gesture scripts.")

include(CPack)
