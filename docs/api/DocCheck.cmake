# The API reference is complete: Doxygen on the installed headers with every warning an error
# (an undocumented class, member or enumerator, a broken reference or parameter name), and the
# main page holding the README's widget section and the Designer note. Doxygen does not warn of
# an undocumented enumerator: its XML output is searched for one.
# Variables: DOXYGEN, DOXYFILE, OUTPUT (the folder the Doxyfile writes to).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${OUTPUT}/html ${OUTPUT}/xml)
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} WORKING_DIRECTORY ${OUTPUT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT "${err}" STREQUAL "")
  message(FATAL_ERROR "Doxygen (${rc}):\n${out}${err}")
endif()
file(GLOB compounds ${OUTPUT}/xml/*.xml)
set(undocumented "")
foreach(compound ${compounds})
  file(READ ${compound} xml)
  string(REGEX MATCHALL
         "<enumvalue [^>]*>[ \n]*<name>[^<]*</name>[ \n]*<briefdescription>[ \n]*</briefdescription>[ \n]*<detaileddescription>[ \n]*</detaileddescription>"
         values "${xml}")
  foreach(value ${values})
    string(REGEX REPLACE ".*<name>([^<]*)</name>.*" "\\1" name "${value}")
    list(APPEND undocumented ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES undocumented)
if(undocumented)
  message(FATAL_ERROR "enumerators without documentation: ${undocumented}")
endif()

file(READ ${OUTPUT}/html/index.html index)
if(NOT index MATCHES "qx::ImageEffectWidget" OR NOT index MATCHES "cmake --install")
  message(FATAL_ERROR "the main page lacks the README's section on using the widget")
endif()
if(NOT EXISTS ${OUTPUT}/html/designer.html)
  message(FATAL_ERROR "the reference lacks the Designer note (docs/api/designer.md)")
endif()
file(READ ${OUTPUT}/html/designer.html designer)
if(NOT designer MATCHES "Porting a form")
  message(FATAL_ERROR "the Designer note lacks its porting section")
endif()
