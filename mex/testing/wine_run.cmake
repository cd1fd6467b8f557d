# Test layer: runs the 32-bit test host under wine in the tests' prefix.
# Arguments: WINE, PREFIX, HOST, PLUGIN (relative to WORKING_DIRECTORY),
# STATES, WORKING_DIRECTORY.
include("${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake")

string(REPLACE "/" "\\" plugin "${PLUGIN}")
execute_process(COMMAND "${WINE}" "${HOST}" "${plugin}" --compare "${STATES}"
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                RESULT_VARIABLE result TIMEOUT 500)
wait_for_wineserver()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the 32-bit plug-in's states differ from the native ones (${result})")
endif()
