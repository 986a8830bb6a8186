# Finds what the Python package needs: an interpreter with its headers and
# pybind11. Sets SLUROX_PYTHON_AVAILABLE.
#
# On Debian the system interpreter, /usr/bin/python3, is the one whose
# packages (python3-numpy, python3-pandas, python3-matplotlib,
# python3-distributed) the package uses; it is taken before any other python3
# on the PATH unless Python3_EXECUTABLE names one.
set(SLUROX_PYTHON_AVAILABLE OFF)
if(CMAKE_CROSSCOMPILING OR NOT TARGET slurox_case)
  return()
endif()
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter of the package")
endif()
find_package(Python3 3.11 COMPONENTS Interpreter Development.Module QUIET)
if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)  # Debian: pybind11-dev
endif()
if(Python3_FOUND AND pybind11_FOUND)
  set(SLUROX_PYTHON_AVAILABLE ON)
endif()
