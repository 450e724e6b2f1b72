# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of document/ includes a widget header or a window (app/) header by name.
# Run: cmake -DDIR=<document folder> -P check_includes.cmake
file(GLOB files ${DIR}/*.h ${DIR}/*.cpp)
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "QtWidgets|<QWidget|<QApplication|<QMainWindow|<QDialog|<QMessageBox|\"app/")
      list(APPEND bad "${f}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "document/ must not include widgets or windows:\n${text}")
endif()
