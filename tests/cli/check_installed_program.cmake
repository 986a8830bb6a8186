# Installs the build tree BUILD_DIR into a prefix of its own under WORK_DIR
# and uses what a user finds there: the program runs an example with its
# report, its man page has a section for each command, its bash completion
# completes an option, and the documentation is there.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCASE_FILE=... -P check_installed_program.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${what} failed (${failed}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file IN ITEMS bin/slurox share/man/man1/slurox.1 share/bash-completion/completions/slurox
                      share/doc/slurox/README.md share/doc/slurox/docs/case-file.md
                      share/doc/slurox/examples/tailings_slurry.toml)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install holds no ${file}")
  endif()
endforeach()

# The installed program runs the example, as the README has it, in a folder
# far from the build.
run("the installed program" ${prefix}/bin/slurox run ${CASE_FILE} -o ${WORK_DIR}/run --quiet
    --report)
if(NOT output MATCHES "final height +[0-9.]+ m\n" OR NOT EXISTS ${WORK_DIR}/run/report.html)
  message(FATAL_ERROR "the installed program gave no summary or no report:\n${output}")
endif()
run("its version" ${prefix}/bin/slurox --version)
if(NOT output MATCHES "^slurox [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "slurox --version says: ${output}")
endif()

file(READ ${prefix}/share/man/man1/slurox.1 page)
foreach(command IN ITEMS run check report plot sweep calibrate)
  if(NOT page MATCHES "\n\\.SH \"slurox ${command}\"\n")
    message(FATAL_ERROR "the man page has no section for ${command}")
  endif()
endforeach()
if(NOT page MATCHES "^\\.TH SLUROX 1 " OR NOT page MATCHES "--time-axis")
  message(FATAL_ERROR "the man page is not the program's:\n${page}")
endif()

# The completion of a partial option of `slurox run`, in bash as a user's
# shell would source it.
file(WRITE ${WORK_DIR}/complete.sh
  "source '${prefix}/share/bash-completion/completions/slurox'
COMP_WORDS=(slurox run --rep) COMP_CWORD=2
_slurox
echo \"\${COMPREPLY[*]}\"
COMP_WORDS=(slurox re) COMP_CWORD=1
_slurox
echo \"\${COMPREPLY[*]}\"
")
run("bash completion" bash ${WORK_DIR}/complete.sh)
if(NOT output STREQUAL "--report\nreport\n")
  message(FATAL_ERROR "the completion gives: ${output}")
endif()
message(STATUS "the installed program runs, its man page and completion are there")
