# Runs the real bchtool under the dynamic loader's trace (LD_DEBUG=libs) and checks that
# `compare` loads no Qt library, while `compare --map` loads the drawing module, and with it
# QtGui, and writes a PNG (a build without drawing refuses --map plainly instead); that
# `curve --plot` gets its PNG from the same module; and that `simulate` loads no Qt without
# --plot, and with `--plot FILE.svg` writes an SVG document.
#   cmake -DBCHTOOL=... -DDRAWING=ON|OFF -DMATRIX=... -DWORK_DIR=... -P loads_qt_only_to_draw.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_bchtool status_var trace_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs QT_QPA_PLATFORM=offscreen "${BCHTOOL}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE trace)
  set(${status_var} "${status}" PARENT_SCOPE)
  set(${trace_var} "${trace}" PARENT_SCOPE)
endfunction()

run_bchtool(status trace compare "${MATRIX}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "bchtool compare exited with ${status}, not 0:\n${trace}")
endif()
if(trace MATCHES "libQt6")
  string(REGEX MATCHALL "[^\n]*libQt6[^\n]*" lines "${trace}")
  list(JOIN lines "\n" lines)
  message(FATAL_ERROR "bchtool compare loaded Qt:\n${lines}")
endif()

set(map "${WORK_DIR}/map.png")
run_bchtool(status trace compare "${MATRIX}" --map "${map}")
if(DRAWING)
  if(NOT status EQUAL 0 OR NOT EXISTS "${map}")
    message(FATAL_ERROR "bchtool compare --map exited with ${status}, map written: "
                        "${map}:\n${trace}")
  endif()
  if(NOT trace MATCHES "bchtool_drawing" OR NOT trace MATCHES "libQt6Gui")
    message(FATAL_ERROR "the trace shows no drawing module and QtGui: the check sees nothing")
  endif()
  set(plot "${WORK_DIR}/curve.png")
  run_bchtool(status trace curve "${MATRIX}" --plot "${plot}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bchtool curve --plot exited with ${status}:\n${trace}")
  endif()
  run_bchtool(status trace simulate "${MATRIX}" --p 0.01 --frames 1000)
  if(NOT status EQUAL 0 OR trace MATCHES "libQt6")
    message(FATAL_ERROR "bchtool simulate exited with ${status} or loaded Qt:\n${trace}")
  endif()
  set(svg "${WORK_DIR}/rates.svg")
  run_bchtool(status trace simulate "${MATRIX}" --p 0.01 0.02 0.01 --frames 1000 --plot "${svg}")
  if(NOT status EQUAL 0 OR NOT EXISTS "${svg}")
    message(FATAL_ERROR "bchtool simulate --plot exited with ${status}:\n${trace}")
  endif()
  file(READ "${svg}" start LIMIT 64)
  if(NOT start MATCHES "^<\\?xml")
    message(FATAL_ERROR "${svg} is not an SVG document (starts with ${start})")
  endif()
  foreach(picture "${map}" "${plot}")
    file(READ "${picture}" signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
      message(FATAL_ERROR "${picture} is not a PNG file (starts with ${signature})")
    endif()
  endforeach()
else()
  if(NOT status EQUAL 2 OR NOT trace MATCHES "no picture can be drawn")
    message(FATAL_ERROR "bchtool compare --map exited with ${status}:\n${trace}")
  endif()
endif()
