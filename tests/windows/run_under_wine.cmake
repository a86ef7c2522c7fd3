# Runs the Windows test program under Wine in one locale, after asking the native build what it
# reads from this computer, so that the program can compare both sides.
# -DWINE=... -DWINEPREFIX=... -DPROGRAM=... -DNATIVE=... -DLOCALE=... -DUI_LANGUAGE=...
execute_process(COMMAND ${NATIVE} OUTPUT_VARIABLE native RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NATIVE} failed (${result})")
endif()
string(REGEX MATCH "processor=([^\n]*)" ignored "${native}")
set(processor "${CMAKE_MATCH_1}")
string(REGEX MATCH "adapters=([^\n]*)" ignored "${native}")
set(adapters "${CMAKE_MATCH_1}")
message(STATUS "native: processor ${processor}, adapters '${adapters}'")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=LC_ALL --unset=LC_MESSAGES --unset=LC_CTYPE
          WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all LANG=${LOCALE}
          MCT_EXPECTED_UI_LANGUAGE=${UI_LANGUAGE} MCT_NATIVE_PROCESSOR_ID=${processor}
          MCT_NATIVE_ADAPTERS=${adapters}
          ${WINE} ${PROGRAM}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Windows tests failed under Wine (${result})")
endif()
