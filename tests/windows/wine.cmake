# Running the Windows build's test programs under Wine. Included by tests/CMakeLists.txt in the
# Windows build only.
#
# Every Wine test takes the one resource lock: Wine tests share the clipboard and the loopback
# relay port, and two of them at a time would only slow each other down. The prefixes' fixtures
# do not (below).
find_program(MCT_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(MCT_WINESERVER NAMES wineserver HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(MCT_XVFB_RUN xvfb-run NO_CMAKE_FIND_ROOT_PATH)
if(NOT MCT_WINE OR NOT MCT_WINESERVER OR NOT MCT_XVFB_RUN)
  message(FATAL_ERROR "The Windows tests need wine64 and xvfb-run (scripts/install-deps), "
                      "or -DMCT_BUILD_WINDOWS_TESTS=OFF")
endif()
set(MCT_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The prefixes, each created once by a fixture entry: English (UI language 1033, code page 1252),
# Chinese (2052, code page 936), both at 96 DPI, and both again at 150 % (LogPixels 144) for the
# layout at a high scale. The language and the code pages follow the locale Wine runs in; each
# prefix is made for its locale and only ever runs in it (tests/windows/wine-prefix says why).
# "msi" is never run in: each MSI test copies it into a fresh prefix of its own (check-msi).
set(MCT_WINE_PREFIXES en zh hidpi-en hidpi-zh msi)
set(MCT_WINE_LOCALE_en en_US.UTF-8)
set(MCT_WINE_LOCALE_zh zh_CN.UTF-8)
set(MCT_WINE_LOCALE_hidpi-en en_US.UTF-8)
set(MCT_WINE_LOCALE_hidpi-zh zh_CN.UTF-8)
set(MCT_WINE_LOCALE_msi en_US.UTF-8)
set(MCT_WINE_DPI_en 96)
set(MCT_WINE_DPI_zh 96)
set(MCT_WINE_DPI_hidpi-en 144)
set(MCT_WINE_DPI_hidpi-zh 144)
set(MCT_WINE_DPI_msi 96)
foreach(prefix ${MCT_WINE_PREFIXES})
  add_test(NAME wine.prefix.${prefix}
    COMMAND bash ${MCT_WINE_DIR}/wine-prefix ${MCT_WINE} ${MCT_WINESERVER}
            ${CMAKE_BINARY_DIR}/wine/${prefix} ${MCT_WINE_LOCALE_${prefix}} ${MCT_WINE_DPI_${prefix}})
  # wineboot takes a while on a cold machine. Without the Wine tests' lock: each prefix has a
  # wineserver of its own, no test of a prefix starts before its fixture has ended, and the
  # prefixes are made side by side with whatever runs in the others.
  set_tests_properties(wine.prefix.${prefix} PROPERTIES FIXTURES_SETUP mct_wine_${prefix} TIMEOUT 300)
endforeach()

# The four made side by side again, in prefixes of their own, beside busy loops on every processor,
# three times: the set-up must not fail by chance on a loaded machine. Under the Wine tests' lock,
# so that the load slows no Wine test that measures a bound; a minute or two a round on a quiet
# machine.
set(MCT_WINE_SIDE_BY_SIDE)
foreach(prefix ${MCT_WINE_PREFIXES})
  if(NOT prefix STREQUAL "msi")
    list(APPEND MCT_WINE_SIDE_BY_SIDE "${prefix} ${MCT_WINE_LOCALE_${prefix}} ${MCT_WINE_DPI_${prefix}}")
  endif()
endforeach()
add_test(NAME wine.prefixes_side_by_side
  COMMAND bash ${MCT_WINE_DIR}/check-prefixes-side-by-side ${MCT_WINE} ${MCT_WINESERVER}
          ${CMAKE_BINARY_DIR}/wine-side-by-side 3 ${MCT_WINE_SIDE_BY_SIDE})
set_tests_properties(wine.prefixes_side_by_side PROPERTIES RESOURCE_LOCK mct_wine TIMEOUT 1500)

# mct_wine_test(<name> PREFIX <en|zh|hidpi-en|hidpi-zh> [DISPLAY] [TIMEOUT <s>] [ENVIRONMENT <k=v>...]
#               COMMAND <program> [<argument>...])
# <program> may be a target name (its .exe is run) or a path.
function(mct_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DISPLAY" "PREFIX;TIMEOUT" "ENVIRONMENT;COMMAND")
  list(POP_FRONT arg_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(display)
  if(arg_DISPLAY)
    set(display --display)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${MCT_TEST_TIMEOUT})
  endif()
  add_test(NAME ${name}
    COMMAND bash ${MCT_WINE_DIR}/wine-run ${display} ${MCT_WINE} ${CMAKE_BINARY_DIR}/wine/${arg_PREFIX}
            ${MCT_WINE_LOCALE_${arg_PREFIX}} ${program} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED mct_wine_${arg_PREFIX}
    RESOURCE_LOCK mct_wine TIMEOUT ${arg_TIMEOUT})
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
