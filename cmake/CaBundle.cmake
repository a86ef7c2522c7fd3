# The certificate authorities of MCT_SMTP_CA_FILE are read here, at configure time, and compiled
# into the settings source: the program never reads a path of the build machine at run time, so
# the bundle reaches every customer's computer inside the executable.
#
# mct_read_ca_bundle(<file> <literal_var> <count_var>)
# Stops the configuration with a message that says why unless <file> exists, is not empty, holds
# at least one "-----BEGIN CERTIFICATE-----" block, holds no PEM block of another kind (a private
# key, a CRL: nothing but certificates belongs in a bundle that is compiled in), and each of its
# certificate blocks is a certificate that the build machine's openssl can read. Text outside the
# blocks is ignored, as OpenSSL ignores it. Sets <literal_var> to the certificate blocks as the
# body of a C++ string literal (one quoted line each, newlines included; PEM lines hold only
# base64 and the BEGIN/END lines, so nothing needs escaping) and <count_var> to their number.
# Usable in script mode (cmake -P) as well.
function(mct_read_ca_bundle file literal_var count_var)
  set(what "MCT_SMTP_CA_FILE (${file})")
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "${what}: no such file. The bundle is read when the build is configured and "
                        "compiled into the program; give the path of a PEM file of certificate authorities.")
  endif()
  file(READ "${file}" content)
  string(REPLACE "\r" "" content "${content}")
  string(STRIP "${content}" stripped)
  if(stripped STREQUAL "")
    message(FATAL_ERROR "${what}: the file is empty; it must hold PEM certificates "
                        "(-----BEGIN CERTIFICATE----- blocks).")
  endif()

  string(REGEX MATCHALL "-----BEGIN [^-\n]*-----" begins "${content}")
  set(begin_count 0)
  foreach(begin IN LISTS begins)
    if(NOT begin STREQUAL "-----BEGIN CERTIFICATE-----")
      message(FATAL_ERROR "${what}: the file holds a \"${begin}\" block; a bundle that is compiled in "
                          "must hold certificates only (-----BEGIN CERTIFICATE----- blocks).")
    endif()
    math(EXPR begin_count "${begin_count} + 1")
  endforeach()
  if(begin_count EQUAL 0)
    message(FATAL_ERROR "${what}: the file holds no certificate (no -----BEGIN CERTIFICATE----- block); "
                        "it must be a PEM bundle of certificate authorities.")
  endif()
  # Base64 holds no "-": a block is its BEGIN line, base64 lines, and its END line.
  string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----\n[A-Za-z0-9+/=\n \t]*-----END CERTIFICATE-----"
         blocks "${content}")
  list(LENGTH blocks count)
  if(NOT count EQUAL begin_count)
    message(FATAL_ERROR "${what}: ${begin_count} certificate blocks begin, but only ${count} of them are "
                        "whole PEM blocks (base64 lines up to an -----END CERTIFICATE----- line).")
  endif()

  find_program(MCT_OPENSSL_PROGRAM openssl NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MCT_OPENSSL_PROGRAM)
    message(FATAL_ERROR "${what}: the openssl command, with which the build checks the bundle's "
                        "certificates, is not installed (scripts/install-deps installs it).")
  endif()
  if(CMAKE_BINARY_DIR)
    set(scratch "${CMAKE_BINARY_DIR}/CMakeFiles/mct_ca_bundle_check.pem")
  else()
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/mct_ca_bundle_check.pem")
  endif()

  set(literal "")
  set(subjects "")
  set(number 0)
  foreach(block IN LISTS blocks)
    math(EXPR number "${number} + 1")
    file(WRITE "${scratch}" "${block}\n")
    execute_process(COMMAND ${MCT_OPENSSL_PROGRAM} x509 -noout -subject -nameopt RFC2253 -in "${scratch}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE subject ERROR_VARIABLE error
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      file(REMOVE "${scratch}")
      message(FATAL_ERROR "${what}: certificate ${number} of ${count} is not a certificate that openssl "
                          "can read:\n${error}")
    endif()
    string(REGEX REPLACE "^subject=" "" subject "${subject}")
    execute_process(COMMAND ${MCT_OPENSSL_PROGRAM} x509 -noout -checkend 0 -in "${scratch}"
                    RESULT_VARIABLE expired OUTPUT_QUIET ERROR_QUIET)
    if(NOT expired EQUAL 0)
      message(WARNING "${what}: certificate ${number} of ${count} (${subject}) has expired; no relay "
                      "certificate that it signed will verify.")
    endif()
    list(APPEND subjects "${subject}")
    string(REPLACE "\n" ";" lines "${block}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(NOT line STREQUAL "")
        string(APPEND literal "\n    \"${line}\\n\"")
      endif()
    endforeach()
  endforeach()
  file(REMOVE "${scratch}")
  list(JOIN subjects "; " subject_text)
  if(count EQUAL 1)
    message(STATUS "MCT_SMTP_CA_FILE: 1 certificate authority compiled in: ${subject_text}")
  else()
    message(STATUS "MCT_SMTP_CA_FILE: ${count} certificate authorities compiled in: ${subject_text}")
  endif()
  set(${literal_var} "${literal}" PARENT_SCOPE)
  set(${count_var} ${count} PARENT_SCOPE)
endfunction()
