# Every text of the sources has a finished translation in the catalogue TS: lupdate over the
# sources into a copy finds no new text, and lrelease of that copy finds none unfinished.
# Variables: LUPDATE, LRELEASE, TS, SOURCES (a |-list), INCLUDE (the include root), WORK_DIR.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${TS} NAME)
set(copy ${WORK_DIR}/${name})
file(COPY_FILE ${TS} ${copy})
string(REPLACE "|" ";" SOURCES "${SOURCES}")
execute_process(COMMAND ${LUPDATE} -locations none -no-obsolete -I ${INCLUDE} ${SOURCES} -ts ${copy}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc})")
endif()
if(NOT "${out}${err}" MATCHES "Found [0-9]+ source text\\(s\\) \\(0 new and")
  message(FATAL_ERROR "texts of the sources missing from ${name}: run the update_translations target and translate them")
endif()
execute_process(COMMAND ${LRELEASE} ${copy} -qm ${WORK_DIR}/check.qm
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 0 OR NOT "${out}${err}" MATCHES "\\(([0-9]+) finished and 0 unfinished\\)"
   OR "${out}${err}" MATCHES "untranslated")
  message(FATAL_ERROR "${name} has texts without a finished translation")
endif()
