# What a desktop needs to list the viewer and offer it under "Open with": the desktop entry,
# the AppStream metainfo, the icon in the hicolor theme, and the man pages of both programs.
set(QX_APP_ID org.qximageview.QXImageView)
set(QX_HOMEPAGE "https://qximageview.org" CACHE STRING "The project's home page, for the metainfo")
# The formats Qt's image readers know with the plugins install-deps installs
# (QImageReader::supportedMimeTypes()); the test DesktopEntryListsTheReadableFormats keeps the
# two the same.
set(QX_MIME_TYPES
  image/bmp image/gif image/jpeg image/png image/tiff image/vnd.microsoft.icon
  image/vnd.wap.wbmp image/webp image/x-icns image/x-mng image/x-portable-bitmap
  image/x-portable-graymap image/x-portable-pixmap image/x-tga image/x-xbitmap image/x-xpixmap)
string(APPEND QX_MIME_TYPES ";")  # a desktop entry's list ends with its separator

set(data ${PROJECT_SOURCE_DIR}/data)
set(QX_DESKTOP_FILE ${PROJECT_BINARY_DIR}/data/${QX_APP_ID}.desktop)
set(QX_METAINFO_FILE ${PROJECT_BINARY_DIR}/data/${QX_APP_ID}.metainfo.xml)
configure_file(${data}/${QX_APP_ID}.desktop.in ${QX_DESKTOP_FILE} @ONLY)
configure_file(${data}/${QX_APP_ID}.metainfo.xml.in ${QX_METAINFO_FILE} @ONLY)
foreach(page qximageview.1 qximageview-shot.1)
  configure_file(${data}/man/${page}.in ${PROJECT_BINARY_DIR}/data/man/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT Programs)
endforeach()

install(FILES ${QX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT Programs)
install(FILES ${QX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT Programs)
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
# The PNG sizes are drawn from the SVG: rsvg-convert -w N -h N qximageview.svg -o qximageview-N.png
install(FILES ${data}/icons/qximageview.svg DESTINATION ${icons}/scalable/apps COMPONENT Programs)
foreach(size 48 256)
  install(FILES ${data}/icons/qximageview-${size}.png DESTINATION ${icons}/${size}x${size}/apps
          RENAME qximageview.png COMPONENT Programs)
endforeach()
