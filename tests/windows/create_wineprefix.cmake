# Creates (or brings up to date) the Wine prefix that the Windows tests run in.
# -DWINE=... -DWINESERVER=... -DWINEPREFIX=...
# No display: Wine then uses its null display driver, and never touches a real X session.
set(env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all)
execute_process(COMMAND ${env} ${WINE} wineboot --init RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${result})")
endif()
# Wait until the prefix's registry is written and its services have stopped.
execute_process(COMMAND ${env} ${WINESERVER} -w RESULT_VARIABLE result)
if(NOT EXISTS ${WINEPREFIX}/system.reg)
  message(FATAL_ERROR "no Wine prefix at ${WINEPREFIX}")
endif()
