# The man page and the bash completion of the program, made from what its
# --help says, so that neither drifts from the options it takes.
#   cmake -DPROGRAM=path/to/slurox -DVERSION=0.1.0 -DMAN_PAGE=slurox.1
#         -DCOMPLETION=slurox.bash -P program_docs.cmake
# calibrate's options are read by the Python package (`slurox calibrate
# --help`): the page points there.

set(commands run check report plot sweep)

function(help_of out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help RESULT_VARIABLE failed
                  OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${failed}): ${err}")
  endif()
  string(REPLACE "${PROGRAM}" "slurox" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as troff shows it verbatim: backslashes doubled, a line that begins
# with a dot or an apostrophe protected.
function(troff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(main)
troff(main_text "${main}")
set(page ".TH SLUROX 1 \"\" \"slurox ${VERSION}\" \"User Commands\"
.SH NAME
slurox \\- one-dimensional large-strain consolidation of a soft saturated layer
.SH SYNOPSIS
.B slurox
.I COMMAND
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
.nf
${main_text}
.fi
")
set(words "")
set(cases "")
foreach(command IN LISTS commands)
  help_of(text ${command})
  troff(shown "${text}")
  string(APPEND page ".SH \"slurox ${command}\"\n.nf\n${shown}\n.fi\n")
  # The options are the first words of the lines of its list ("  -o,--output-dir TEXT").
  string(REGEX MATCHALL "\n  -[^ \n]+" found "${text}")
  set(options "")
  foreach(names IN LISTS found)
    string(STRIP "${names}" names)
    string(REPLACE "," ";" names "${names}")
    list(APPEND options ${names})
  endforeach()
  list(REMOVE_DUPLICATES options)
  list(JOIN options " " options)
  string(APPEND cases "    ${command}) options=\"${options}\" ;;\n")
endforeach()
string(APPEND page ".SH \"slurox calibrate\"
Fits constants of a case to measured surface heights; its options are those of
.B slurox calibrate \\-\\-help
(docs/calibration.md).
.SH FILES
The documentation is in share/doc/slurox of the prefix: README.md and the docs folder.
")
file(WRITE ${MAN_PAGE} "${page}")

list(JOIN commands " " command_words)
file(WRITE ${COMPLETION} "# bash completion of slurox, made from its --help.
_slurox() {
  local cur=\${COMP_WORDS[COMP_CWORD]}
  if [ \"\$COMP_CWORD\" -eq 1 ]; then
    COMPREPLY=(\$(compgen -W \"${command_words} calibrate --help --version\" -- \"\$cur\"))
    return
  fi
  local options=\"\"
  case \"\${COMP_WORDS[1]}\" in
${cases}  esac
  if [[ \"\$cur\" == -* ]]; then
    COMPREPLY=(\$(compgen -W \"\$options\" -- \"\$cur\"))
  else
    COMPREPLY=(\$(compgen -f -- \"\$cur\"))
  fi
}
complete -o filenames -F _slurox slurox
")
