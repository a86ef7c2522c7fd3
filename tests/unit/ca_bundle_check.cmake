# cmake -DWORK=<empty scratch directory> -P ca_bundle_check.cmake
# The configure-time check of MCT_SMTP_CA_FILE (cmake/CaBundle.cmake), one bundle per row: which
# stop the configuration, with which message, and what a good one compiles in. Each row runs in a
# cmake of its own, since a refused bundle ends the run that read it.
if(ROW_FILE)
  # One row: read the bundle, print what the settings source would get.
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CaBundle.cmake)
  mct_read_ca_bundle("${ROW_FILE}" literal count)
  message("count=${count}")
  message("literal=${literal}")
  return()
endif()

if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<directory> -P ca_bundle_check.cmake")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
find_program(openssl openssl REQUIRED)

# Two certificates and a key, made now.
foreach(name first second)
  execute_process(COMMAND ${openssl} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
                          -subj "/CN=Check ${name} CA" -keyout ${WORK}/${name}.key -out ${WORK}/${name}.pem -days 30
                  RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "openssl could not make the test certificates")
  endif()
  file(READ ${WORK}/${name}.pem ${name})
  file(READ ${WORK}/${name}.key ${name}_key)
endforeach()
string(REGEX MATCH "-----BEGIN CERTIFICATE-----\n[^\n]*\n" first_line "${first}")
# Well-formed PEM whose base64 ("ABC") is no certificate.
set(broken "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n")

# name | content ("<none>": no file at all) | expected: "count=N" or part of the error
set(rows
  "missing|<none>|no such file"
  # Only blanks.
  "empty|  \n\n|the file is empty"
  "text only|just some notes\n|holds no certificate"
  # A key is no certificate, and nothing but certificates is compiled in.
  "key only|${first_key}|\"-----BEGIN PRIVATE KEY-----\" block"
  "key beside a certificate|${first}${first_key}|\"-----BEGIN PRIVATE KEY-----\" block"
  # A block without its END line.
  "cut off|${first_line}|only 0 of them are whole PEM blocks"
  # Base64 that decodes to no certificate.
  "not a certificate|${broken}|certificate 1 of 1 is not a certificate"
  "second not a certificate|${first}${broken}|certificate 2 of 2 is not a certificate"
  # Text between and around the blocks, CRLF line ends: as OpenSSL reads such a bundle.
  "two with text|subject=CN=first\r\n${first}\r\nand the second:\n${second}trailer\n|count=2"
)

set(failures 0)
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 content)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(file "${WORK}/row-${index}.pem")
  if(NOT content STREQUAL "<none>")
    file(WRITE "${file}" "${content}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROW_FILE=${file} -P ${CMAKE_CURRENT_LIST_FILE}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  string(FIND "${said}" "${expected}" found)
  if(expected MATCHES "^count=")
    set(should_fail FALSE)
  else()
    set(should_fail TRUE)
  endif()
  if(should_fail AND status EQUAL 0)
    message(SEND_ERROR "${name}: expected the check to refuse the bundle with \"${expected}\"; it took it:\n${said}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT should_fail AND NOT status EQUAL 0)
    message(SEND_ERROR "${name}: expected ${expected}; the check refused the bundle:\n${said}")
    math(EXPR failures "${failures} + 1")
  elseif(found EQUAL -1)
    message(SEND_ERROR "${name}: expected \"${expected}\" in:\n${said}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT should_fail)
    # What is compiled in: both blocks, nothing of the text around them, no carriage return.
    # (The subjects that the status line names go to standard output, the row's own lines to
    # standard error.)
    foreach(part "subject=" "and the second" "trailer" "\r")
      string(FIND "${err}" "${part}" stray)
      if(NOT stray EQUAL -1)
        message(SEND_ERROR "${name}: \"${part}\" is compiled in:\n${err}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
    string(REGEX MATCHALL "\"-----BEGIN CERTIFICATE-----\\\\n\"" begins "${err}")
    list(LENGTH begins begin_count)
    if(NOT begin_count EQUAL 2)
      message(SEND_ERROR "${name}: ${begin_count} certificate blocks compiled in, expected 2:\n${out}${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the bundle checks failed")
endif()
