# cmake -DCXX=<compiler> -DINCLUDE=<project include> -DSUNDIALS_INCLUDE=<dir>
#       -DWORK=<scratch dir> -P check_sundials_major.cmake
#
# Compiles durvo/model.h against the SUNDIALS headers with sundials_config.h
# replaced by a copy: unchanged it must compile; with another major version
# it must stop with the header's message.
file(READ "${SUNDIALS_INCLUDE}/sundials/sundials_config.h" config)
string(REGEX MATCH "#define SUNDIALS_VERSION_MAJOR [0-9]+" major_line "${config}")
if(NOT major_line)
  message(FATAL_ERROR "no SUNDIALS_VERSION_MAJOR in ${SUNDIALS_INCLUDE}/sundials/sundials_config.h")
endif()
file(WRITE "${WORK}/probe.cpp" "#include \"durvo/model.h\"\n")

function(compile_with major result output)
  string(REPLACE "${major_line}" "#define SUNDIALS_VERSION_MAJOR ${major}" copy "${config}")
  file(WRITE "${WORK}/${major}/sundials/sundials_config.h" "${copy}")
  execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only "-I${WORK}/${major}" "-I${INCLUDE}"
                          "-I${SUNDIALS_INCLUDE}" "${WORK}/probe.cpp"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} "${code}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile_with(6 code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "durvo/model.h does not compile against SUNDIALS 6:\n${out}")
endif()
foreach(major 5 7)
  compile_with(${major} code out)
  if(code EQUAL 0 OR NOT out MATCHES "needs SUNDIALS 6")
    message(FATAL_ERROR "durvo/model.h accepted SUNDIALS_VERSION_MAJOR ${major}:\n${out}")
  endif()
endforeach()
