# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a plug-in names the program's own library as a dependency, or leaves a symbol
# of the program's C++ interface for the loading process to supply.
# cmake -DREADELF=<readelf> -DNM=<nm> -DLIBRARY=<file> -P check_needs.cmake
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "\\[(libzplatform[^]]*)\\]")
    message(FATAL_ERROR "${LIBRARY} needs ${CMAKE_MATCH_1}, the program's own library")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D -C --undefined-only ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
foreach(line IN LISTS lines)
  if(line MATCHES "platform::")
    message(FATAL_ERROR "${LIBRARY} leaves to the host: ${line}")
  endif()
endforeach()
