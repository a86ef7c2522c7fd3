# A build with an in-house certificate authority, as a vendor makes one (MCT_SMTP_CA_FILE with TLS
# "required"), for the tests that run it as a customer does: the bundle that the settings are
# configured from is a copy that is removed as soon as it has been read, so the programs can only
# verify with what was compiled in. The CA itself, with the key that the tests' relays sign their
# certificates with, is made once per build directory (from a configuration written here, so no
# openssl.cnf changes it). The relay is 127.0.0.1 on the test port, which the certificates name.
# Included by tests/CMakeLists.txt; sets MCT_IN_HOUSE_CA_DIR, the CA's directory. The command-line
# program of that build is machine-code-in-house-ca (machine_code_tool/cli).
set(MCT_IN_HOUSE_CA_DIR ${CMAKE_BINARY_DIR}/tests/in_house_ca)
if(NOT EXISTS ${MCT_IN_HOUSE_CA_DIR}/ca.pem OR NOT EXISTS ${MCT_IN_HOUSE_CA_DIR}/ca.key)
  find_program(MCT_OPENSSL_PROGRAM openssl NO_CMAKE_FIND_ROOT_PATH)
  file(MAKE_DIRECTORY ${MCT_IN_HOUSE_CA_DIR})
  file(WRITE ${MCT_IN_HOUSE_CA_DIR}/ca.cnf
    "[req]\nprompt = no\ndistinguished_name = dn\nx509_extensions = ca\n[dn]\nCN = Test In-House CA\n"
    "[ca]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
    "subjectKeyIdentifier = hash\n")
  execute_process(
    COMMAND ${MCT_OPENSSL_PROGRAM} req -x509 -config ca.cnf -newkey ec -pkeyopt ec_paramgen_curve:P-256
            -nodes -keyout ca.key -out ca.pem -days 3650
    WORKING_DIRECTORY ${MCT_IN_HOUSE_CA_DIR} RESULT_VARIABLE made OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT made EQUAL 0)
    file(REMOVE ${MCT_IN_HOUSE_CA_DIR}/ca.pem ${MCT_IN_HOUSE_CA_DIR}/ca.key)
    message(FATAL_ERROR "The in-house CA of the tests could not be made with ${MCT_OPENSSL_PROGRAM}:\n${error}")
  endif()
endif()
set(MCT_IN_HOUSE_BUNDLE ${CMAKE_BINARY_DIR}/tests/in_house_bundle/in-house-ca.pem)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/in_house_bundle)
file(COPY_FILE ${MCT_IN_HOUSE_CA_DIR}/ca.pem ${MCT_IN_HOUSE_BUNDLE})
mct_settings_library(mct_settings_in_house_ca "127.0.0.1" "${MCT_TEST_SMTP_PORT}" "licensing@test.invalid"
  "requests@test.invalid" "010-12345678" "3" "10" "required" "${MCT_IN_HOUSE_BUNDLE}")
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/tests/in_house_bundle)

# The bundle is gone, and neither program of that build holds anything of its path.
foreach(program machine-code-in-house-ca mail_in_house_ca_test)
  add_test(NAME in_house_ca.no_path.${program}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DBUNDLE=${MCT_IN_HOUSE_BUNDLE}
            -P ${CMAKE_CURRENT_LIST_DIR}/support/no_bundle_path.cmake)
  set_tests_properties(in_house_ca.no_path.${program} PROPERTIES TIMEOUT 60)
endforeach()
