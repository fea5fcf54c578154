# BCH_PYTHON: the Python module bchbench (python/). Python is found as Debian's /usr/bin/python3
# unless Python3_EXECUTABLE names another, so that a python3 earlier on PATH (pyenv, a virtual
# environment) without pybind11 and numpy is not taken. The option defaults to ON when pybind11,
# the interpreter's headers and numpy are all there; set ON, it requires them.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module bchbench is built for")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
# pybind11 takes the Python that FindPython found above.
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 CONFIG QUIET)
if(Python3_FOUND AND Python3_NumPy_FOUND AND pybind11_FOUND AND NOT BCH_SANITIZERS)
  set(bch_python_default ON)
else()
  set(bch_python_default OFF)
endif()
option(BCH_PYTHON "Build the Python module bchbench (needs pybind11 and numpy)" ${bch_python_default})

if(BCH_PYTHON)
  if(NOT Python3_FOUND OR NOT Python3_NumPy_FOUND OR NOT pybind11_FOUND)
    message(FATAL_ERROR
      "BCH_PYTHON is ON but pybind11-dev, python3-dev or python3-numpy is missing for "
      "${Python3_EXECUTABLE} (scripts/install-deps.sh installs them)")
  endif()
  if(BCH_SANITIZERS)
    message(FATAL_ERROR "BCH_PYTHON cannot be built with BCH_SANITIZERS: the interpreter does not "
                        "load the sanitizers' runtime")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
