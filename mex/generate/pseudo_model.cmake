# cmake -DGENERATOR=<program> -DCLANG_FORMAT=<program> -DSOURCE=<pseudo_model.cpp>
#       -DOUTPUT=<scratch file> -DMODE=check|write -P pseudo_model.cmake
#
# Runs the generator and lays its output out with clang-format and the
# repository's .clang-format. check: fails when SOURCE differs from that
# output, showing the difference. write: replaces SOURCE with it.
foreach(var GENERATOR CLANG_FORMAT SOURCE OUTPUT MODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pseudo_model.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND "${GENERATOR}"
                COMMAND "${CLANG_FORMAT}" --style=file "--assume-filename=${SOURCE}"
                OUTPUT_FILE "${OUTPUT}" RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "generator or clang-format failed (exit codes ${results})")
endif()

if(MODE STREQUAL "write")
  file(COPY_FILE "${OUTPUT}" "${SOURCE}" ONLY_IF_DIFFERENT)
  message(STATUS "${SOURCE} is the generator's output")
  return()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE}" "${OUTPUT}"
                RESULT_VARIABLE different)
if(different)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${SOURCE}" "${OUTPUT}")
  endif()
  message(FATAL_ERROR "${SOURCE} is not the generator's output (${OUTPUT}); change the network "
                      "table or the generator, not the file, and rewrite it with "
                      "cmake --build <build dir> --target regenerate_pseudo_model")
endif()
