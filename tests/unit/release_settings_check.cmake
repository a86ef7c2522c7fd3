# cmake -P release_settings_check.cmake
# The configure-time checks of the release's settings (cmake/ReleaseSettings.cmake), one value per
# row: which stop the configuration, with which message. Each row runs in a cmake of its own, since
# a refused value ends the run that read it.
cmake_minimum_required(VERSION 3.18)
if(ROW_CHECK)
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ReleaseSettings.cmake)
  string(ASCII 9 tab)
  string(REPLACE "<tab>" "${tab}" ROW_VALUE "${ROW_VALUE}")
  if(ROW_CHECK STREQUAL "version")
    mct_check_version("${ROW_VALUE}")
  elseif(ROW_CHECK STREQUAL "company")
    mct_check_vendor_text(MCT_COMPANY_NAME "${ROW_VALUE}")
  elseif(ROW_CHECK STREQUAL "url")
    mct_check_support_url("${ROW_VALUE}")
  elseif(ROW_CHECK STREQUAL "email")
    mct_check_support_email("${ROW_VALUE}")
  endif()
  message("taken")
  return()
endif()

# check | value | expected: "taken" or part of the error
set(rows
  "version|3.0.0|taken"
  "version|3.12.345|taken"
  # The largest that Windows Installer takes, and one past each.
  "version|255.255.65535|taken"
  "version|256.0.0|its major number 256 is above 255"
  "version|3.256.0|its minor number 256 is above 255"
  "version|3.0.65536|its build number 65536 is above 65535"
  "version|3.0.99999999999999999999|its build number 99999999999999999999 is above 65535"
  # Three numbers, no more, no fewer, no leading zeros, nothing else.
  "version|3.0|is not a version of three numbers"
  "version|3.0.0.1|is not a version of three numbers"
  "version|3.01.0|is not a version of three numbers"
  "version|v3.0.0|is not a version of three numbers"
  "version|3.0.0-rc1|is not a version of three numbers"
  "version||is not a version of three numbers"
  # Any script, but one line.
  "company|艾克美打印科技有限公司|taken"
  "company|© 2026 Acme Müller GmbH & Co. \"KG\"|taken"
  "company||MCT_COMPANY_NAME is empty"
  "company|Acme<tab>Ltd|holds a control character"
  "url||taken"
  "url|https://example.com/support?a=1&b=2|taken"
  "url|ftp://example.com/|is not an http:// or https:// URL"
  "url|https://example.com/a b|is not an http:// or https:// URL"
  "email||taken"
  "email|support@example.com|taken"
  "email|Support <support@example.com>|is not a mail address alone"
  "email|support.example.com|is not a mail address alone"
)

set(failures 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 check)
  list(GET fields 1 value)
  list(GET fields 2 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROW_CHECK=${check} "-DROW_VALUE=${value}" -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  string(FIND "${said}" "${expected}" found)
  if(expected STREQUAL "taken" AND NOT status EQUAL 0)
    message(SEND_ERROR "${check} '${value}': refused, expected it taken:\n${said}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT expected STREQUAL "taken" AND status EQUAL 0)
    message(SEND_ERROR "${check} '${value}': taken, expected it refused with \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  elseif(found EQUAL -1)
    message(SEND_ERROR "${check} '${value}': expected \"${expected}\" in:\n${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the release settings' checks failed")
endif()
