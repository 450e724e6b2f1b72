# SPDX-License-Identifier: GPL-3.0-or-later
# Building the `zubo` target alone puts every plug-in beside the program: each folder of plugins/ with
# a CMake file must end up there as <folder>.zbi or <folder>.zbt. Asked of a scratch configuration
# (no tests) for every command building `zubo` would run, so nothing is compiled.
#   cmake -DSOURCE=<source tree> -DSCRATCH=<scratch folder> -P check_plugins_built.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DZUBO_TESTS=OFF -DZUBO_BENCH=OFF -DZUBO_FUZZ=OFF
  RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE configure_errors)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring a scratch tree failed:\n${configure_errors}")
endif()
# Every command of `zubo` and of all it depends on, links included.
execute_process(COMMAND ninja -t commands zubo WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE ran OUTPUT_VARIABLE plan ERROR_VARIABLE plan_errors)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "ninja -t commands zubo failed:\n${plan_errors}")
endif()

file(GLOB entries LIST_DIRECTORIES true ${SOURCE}/plugins/*)
set(missing "")
set(found 0)
foreach(entry ${entries})
  if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
    get_filename_component(name ${entry} NAME)
    if(plan MATCHES "out/${name}\\.zb[it]")
      math(EXPR found "${found} + 1")
    else()
      list(APPEND missing ${name})
    endif()
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "building zubo alone leaves these plug-ins unbuilt: ${missing}")
endif()
if(found EQUAL 0)
  message(FATAL_ERROR "no plug-in folder found under ${SOURCE}/plugins")
endif()
message(STATUS "building zubo alone builds all ${found} plug-ins")
