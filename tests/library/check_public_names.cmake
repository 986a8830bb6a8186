# The public C++ interface names one generation of the library, and nothing
# of the legacy path:
# - slurox/slurox.hpp declares the names of the interface (Case, Result, run,
#   ...) and none of the legacy path: neither the C++ one of
#   slurox/legacy.hpp (which itself declares them, so that the failure is the
#   header's and not the probe's) nor the C routines of the legacy entry;
# - the stop of a run (RunStop, StopKind) is in no public header at all;
# - every C++ name the shared library LIBRARY exports is in the inline
#   namespace slurox::v1, so that a program carries the generation it was
#   built against in the names it links.
# Each probe is one translation unit compiled by CXX (syntax only) against
# INCLUDE_DIR, in WORK_DIR.
file(MAKE_DIRECTORY ${WORK_DIR})
set(problems "")

# Whether the probe of the statements after `headers` (the arguments after
# it, each without its semicolon) compiles; `outcome` gets TRUE or FALSE.
function(compiles outcome name headers)
  set(text "")
  foreach(header IN LISTS headers)
    string(APPEND text "#include <${header}>\n")
  endforeach()
  string(APPEND text "void probe() {\n")
  foreach(statement IN LISTS ARGN)
    string(APPEND text "  ${statement};\n")
  endforeach()
  string(APPEND text "}\n")
  set(source ${WORK_DIR}/${name}.cpp)
  file(WRITE ${source} "${text}")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE_DIR} ${source}
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
  if(failed)
    set(${outcome} FALSE PARENT_SCOPE)
    set(last_errors "${errors}" PARENT_SCOPE)
  else()
    set(${outcome} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(interface Case Result Summary Profile HistoryRow RunEnding RunOptions Observer Decision
  FolderLock Version Scheme CaseError CaseProblem CaseChange run read_case parse_case
  check_case with_changes case_toml output_times ending_word scheme_word water_balance_note
  version kMaxOutputTimes kMaxCaseFileBytes kWaterBalanceTolerance)
list(TRANSFORM interface PREPEND "using slurox::" OUTPUT_VARIABLE statements)
compiles(ok interface "slurox/slurox.hpp" ${statements})
if(NOT ok)
  list(APPEND problems "slurox/slurox.hpp does not declare the interface:\n${last_errors}")
endif()

foreach(name IN ITEMS RunInputs run_inputs Session RunResult ResultArrays RunObserver)
  compiles(in_legacy legacy_${name} "slurox/legacy.hpp" "using slurox::${name}")
  if(NOT in_legacy)
    list(APPEND problems "slurox/legacy.hpp does not declare slurox::${name}:\n${last_errors}")
  endif()
  compiles(in_interface interface_${name} "slurox/slurox.hpp" "using slurox::${name}")
  if(in_interface)
    list(APPEND problems "slurox/slurox.hpp declares the legacy slurox::${name}")
  endif()
endforeach()

foreach(name IN ITEMS SLUROX matcoe_ postpro_ slurox_version)
  compiles(in_c c_${name} "slurox/slurox.h" "(void)&::${name}")
  if(NOT in_c)
    list(APPEND problems "slurox/slurox.h does not declare ${name}:\n${last_errors}")
  endif()
  compiles(in_interface interface_c_${name} "slurox/slurox.hpp" "(void)&::${name}")
  if(in_interface)
    list(APPEND problems "slurox/slurox.hpp declares the legacy entry's ${name}")
  endif()
endforeach()

file(GLOB public_headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/slurox/*)
foreach(name IN ITEMS RunStop StopKind)
  compiles(public public_${name} "${public_headers}" "using slurox::${name}")
  if(public)
    list(APPEND problems "a public header declares slurox::${name}")
  endif()
endforeach()

execute_process(COMMAND nm -D --defined-only -C ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" symbols "${table}")
set(versioned 0)
foreach(symbol IN LISTS symbols)
  if(symbol MATCHES "slurox::")
    string(REGEX REPLACE "slurox::v1::" "" rest "${symbol}")
    if(rest MATCHES "slurox::")
      list(APPEND problems "exported outside slurox::v1: ${symbol}")
    else()
      math(EXPR versioned "${versioned} + 1")
    endif()
  endif()
endforeach()
if(versioned LESS 10)
  list(APPEND problems "only ${versioned} exports of slurox::v1 in ${LIBRARY}")
endif()

if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the interface is slurox::v1 (${versioned} exports), without the legacy path")
