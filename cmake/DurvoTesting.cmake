find_package(GTest REQUIRED)
include(GoogleTest)

# durvo_add_gtest(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest binary; every test case becomes a CTest test. TIMEOUT, for
# binaries with cases that guard against a hang, fails a case that runs longer.
function(durvo_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  set(properties)
  if(ARG_TIMEOUT)
    set(properties PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  # Parameter values stay out of the CTest names; the cases carry their own names.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES ${properties})
endfunction()
