# SPDX-License-Identifier: MIT
# Compiles one-line sources that include a header each, with the include folders and definitions
# of one target, and checks which headers that target can reach. Run by the layering tests:
#
#   cmake -DCOMPILER=... -DFLAGS="..." -DINCLUDES="a|b" -DDEFINES="X=1|Y" -DSEES="h1|h2"
#         -DHIDES="h3|h4" -DWORK_DIR=... -P check_include.cmake
#
# Every header of SEES must compile; every header of HIDES must fail, and only for not being
# found: a failure for any other reason would hide a broken check.
foreach(input IN ITEMS COMPILER WORK_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "check_include: ${input} is not set")
  endif()
endforeach()

separate_arguments(flags UNIX_COMMAND "${FLAGS}")
foreach(list IN ITEMS INCLUDES DEFINES SEES HIDES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
foreach(folder IN LISTS INCLUDES)
  list(APPEND flags "-I${folder}")
endforeach()
foreach(definition IN LISTS DEFINES)
  list(APPEND flags "-D${definition}")
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")

# Compiles `#include <header>`; its result code and output.
function(try_include header result_var output_var)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(source "${WORK_DIR}/${stem}.cpp")
  file(WRITE "${source}" "#include <${header}>\n")
  execute_process(
    COMMAND "${COMPILER}" ${flags} -fsyntax-only "${source}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

foreach(header IN LISTS SEES)
  try_include("${header}" result output)
  if(result EQUAL 0)
    message(STATUS "reaches ${header}")
  else()
    string(APPEND failures "<${header}> should compile and does not:\n${output}\n")
  endif()
endforeach()

foreach(header IN LISTS HIDES)
  try_include("${header}" result output)
  string(FIND "${output}" "${header}" named)
  if(result EQUAL 0)
    string(APPEND failures "<${header}> should not be found and compiles\n")
  elseif(named EQUAL -1 OR NOT output MATCHES "No such file or directory|file not found")
    string(APPEND failures "<${header}> should fail for not being found, and fails otherwise:\n"
                          "${output}\n")
  else()
    message(STATUS "does not reach ${header}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
