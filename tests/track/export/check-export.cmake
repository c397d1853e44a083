# Runs vireo-export once and checks its exit status, its standard output
# against an expected file, and (for GPX/KML) with xmllint that the output is
# well-formed XML, and with SCHEMA that it is valid against that XML schema.
# Without xmllint those checks are left out, except in CI (CI=true), where
# that is a failure. Called by CTest as
#   cmake -DTOOL=... -DARGS="a|b" -DSTATUS=0 [-DEXPECTED=file] [-DSTDERR_HAS=text]
#         [-DXML=ON] [-DSCHEMA=file.xsd] -DOUT=file -P check-export.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" ARGS "${ARGS}")

execute_process(COMMAND ${TOOL} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "vireo-export ${ARGS}: exit status ${status}, expected ${STATUS}\nstderr: ${err}")
endif()
file(WRITE ${OUT} "${out}")

if(DEFINED EXPECTED)
  file(READ ${EXPECTED} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "vireo-export ${ARGS}: output differs from ${EXPECTED}:\n${out}")
  endif()
endif()

if(DEFINED STDERR_HAS)
  string(FIND "${err}" "${STDERR_HAS}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "vireo-export ${ARGS}: stderr lacks \"${STDERR_HAS}\":\n${err}")
  endif()
  string(REGEX MATCHALL "\n" breaks "${err}")
  list(LENGTH breaks lines)
  if(STATUS EQUAL 1 AND NOT lines EQUAL 1)
    message(FATAL_ERROR "vireo-export ${ARGS}: the error should be one line:\n${err}")
  endif()
endif()

if(XML)
  find_program(XMLLINT xmllint)
  if(NOT XMLLINT AND "$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "xmllint not found (package libxml2-utils): cannot check the XML")
  endif()
  if(XMLLINT)
    execute_process(COMMAND ${XMLLINT} --noout ${OUT} RESULT_VARIABLE lint ERROR_VARIABLE lintErr)
    if(NOT lint EQUAL 0)
      message(FATAL_ERROR "vireo-export ${ARGS}: not well-formed XML:\n${lintErr}")
    endif()
    if(DEFINED SCHEMA)
      execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${OUT}
                      RESULT_VARIABLE lint ERROR_VARIABLE lintErr)
      if(NOT lint EQUAL 0)
        message(FATAL_ERROR "vireo-export ${ARGS}: not valid against ${SCHEMA}:\n${lintErr}")
      endif()
    endif()
  endif()
endif()
