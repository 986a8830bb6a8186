# Installs the build tree BUILD_DIR into a prefix of its own under WORK_DIR,
# then builds the consumer project SOURCE_DIR against it, once through its
# CMake package and once through pkg-config, and runs what it built (each in
# an empty directory, which the in-memory runs must leave empty).
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DCC=... -DCASE_FILE=...
#         [-DFLAGS="..."] -P check_installed.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${what} failed (${failed}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file IN ITEMS include/slurox/slurox.hpp include/slurox/slurox.h
                      lib/cmake/slurox/sluroxConfig.cmake lib/pkgconfig/slurox_cpp.pc
                      lib/pkgconfig/slurox.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install holds no ${file}")
  endif()
endforeach()
file(GLOB versioned ${prefix}/lib/libslurox_cpp.so.*.*.* ${prefix}/lib/libslurox.so.*.*.*)
list(LENGTH versioned count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the two libraries with their versions are not installed: ${versioned}")
endif()

set(build ${WORK_DIR}/build)
run("configure the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
  -DCMAKE_CXX_STANDARD=20 "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_C_FLAGS=${FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("build the consumer" ${CMAKE_COMMAND} --build ${build})

# pkg-config gives the flags of the C++ library to a build without CMake.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs slurox_cpp)
string(STRIP "${output}" pkg_flags)
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
run("build with pkg-config" ${CXX} -std=c++20 ${extra} ${SOURCE_DIR}/cpp_consumer.cpp ${pkg_flags}
  -Wl,-rpath,${prefix}/lib -o ${build}/pkg_config_consumer)

foreach(program IN ITEMS cpp_consumer c_consumer pkg_config_consumer)
  set(dir ${WORK_DIR}/run-${program})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${build}/${program} ${CASE_FILE} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${program} failed (${failed}):\n${out}\n${err}")
  endif()
  message(STATUS "${program}:\n${out}")
endforeach()
