# The API reference: Doxygen on the installed public headers, with the README's widget section
# as the main page: `cmake --build build --target doc`. With QX_DOC_STRICT an undocumented
# member fails it; the test ApiReferenceIsComplete always fails on one.
option(QX_DOC_STRICT "The doc target fails on any undocumented public member" OFF)
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(QX_DOC_OUTPUT ${PROJECT_BINARY_DIR}/doc)
get_property(public_headers GLOBAL PROPERTY QX_PUBLIC_HEADERS)
set(QX_DOC_INPUT "")
foreach(header ${public_headers})
  # Each include path leads to its file in the tree (cmake/QXLayers.cmake).
  string(REGEX REPLACE "^qximageview/" "" path ${header})
  if(path MATCHES "^[^/]+$")
    set(path widgets/${path})
  endif()
  string(APPEND QX_DOC_INPUT " ${PROJECT_SOURCE_DIR}/${path}")
endforeach()
foreach(header CoreExport.h WidgetsExport.h)
  if(EXISTS ${QX_EXPORT_ROOT}/qximageview/${header})
    string(APPEND QX_DOC_INPUT " ${QX_EXPORT_ROOT}/qximageview/${header}")
  endif()
endforeach()

# The README's section on the widget, from its heading to the next one, as the main page.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\n## Using the widget[^\n]*\n(.*)" section "${readme}")
string(REGEX REPLACE "\n## .*" "" section "${CMAKE_MATCH_1}")
set(QX_DOC_MAINPAGE ${QX_DOC_OUTPUT}/mainpage.md)
file(WRITE ${QX_DOC_MAINPAGE} "# QXImageView {#mainpage}\n${section}\n\nSee also @ref designer.\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
string(APPEND QX_DOC_INPUT " ${QX_DOC_MAINPAGE} ${PROJECT_SOURCE_DIR}/docs/api/designer.md")
set(QX_DOC_STRIP "${PROJECT_SOURCE_DIR} ${QX_EXPORT_ROOT}")
if(QX_DOC_STRICT)
  set(QX_DOC_WARN_AS_ERROR FAIL_ON_WARNINGS)
else()
  set(QX_DOC_WARN_AS_ERROR NO)
endif()
set(QX_DOC_XML NO)
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${QX_DOC_OUTPUT}/Doxyfile @ONLY)

add_custom_target(doc COMMAND ${DOXYGEN_EXECUTABLE} ${QX_DOC_OUTPUT}/Doxyfile
                  WORKING_DIRECTORY ${QX_DOC_OUTPUT} COMMENT "API reference in ${QX_DOC_OUTPUT}/html"
                  VERBATIM)
# The same reference, every warning an error, written to a folder of its own so that the test
# and the doc target can run at once; its XML lets the test find undocumented enumerators, of
# which Doxygen itself says nothing.
if(BUILD_TESTING)
  set(QX_DOC_WARN_AS_ERROR FAIL_ON_WARNINGS)
  set(QX_DOC_XML YES)
  set(reference_output ${QX_DOC_OUTPUT})
  set(QX_DOC_OUTPUT ${PROJECT_BINARY_DIR}/doc-check)
  file(MAKE_DIRECTORY ${QX_DOC_OUTPUT})
  configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${QX_DOC_OUTPUT}/Doxyfile @ONLY)
  add_test(NAME ApiReferenceIsComplete
           COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE}
                   -DDOXYFILE=${QX_DOC_OUTPUT}/Doxyfile -DOUTPUT=${QX_DOC_OUTPUT}
                   -P ${PROJECT_SOURCE_DIR}/docs/api/DocCheck.cmake)
  set(QX_DOC_OUTPUT ${reference_output})
endif()

# The reference goes into the development package when it has been built.
install(DIRECTORY ${QX_DOC_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html OPTIONAL
        COMPONENT Development)
