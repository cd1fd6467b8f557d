# Test layer: the environment every wine run of the tests uses. A 32-bit
# prefix inside the build tree, no debug output, no display and no Mono or
# Gecko installers, so that nothing ever waits for a person.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} win32)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
if(NOT DEFINED ENV{HOME})
  get_filename_component(home "${PREFIX}" DIRECTORY)
  set(ENV{HOME} "${home}")
endif()

get_filename_component(wine_dir "${WINE}" DIRECTORY)
find_program(WINESERVER NAMES wineserver HINTS "${wine_dir}" /usr/lib/wine NO_CACHE)

# wineserver lingers a few seconds after the last program; wait for it so
# that no daemon of ours outlives the test.
function(wait_for_wineserver)
  if(WINESERVER)
    execute_process(COMMAND "${WINESERVER}" -w TIMEOUT 120)
  endif()
endfunction()
