# Test layer: creates the wine prefix of the tests once (first creation can
# take a while). Arguments: WINE, PREFIX.
include("${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake")

if(EXISTS "${PREFIX}/system.reg" AND EXISTS "${PREFIX}/.durvo-prefix-ready")
  return()
endif()
# What an interrupted creation left behind is started afresh.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${WINE}" wineboot --init
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT 800)
wait_for_wineserver()
if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
  message(FATAL_ERROR "wineboot --init failed (${result}):\n${output}")
endif()
file(TOUCH "${PREFIX}/.durvo-prefix-ready")
