# The signing settings of `make windows-package` (docs/windows-release.md, "Signing a release"):
# a PKCS#12 file, a key in a token or HSM over PKCS#11, or a command that signs elsewhere (a
# signing server); and the OpenPGP key that signs SHA256SUMS. Paths, URIs and a key id only: a
# password or PIN stays in its file, which osslsigncode reads itself, so it is never on a command
# line or in this cache. Sets MCT_WINDOWS_SIGNING, the options of scripts/windows-package that
# they make; the configure stops when they choose no one way of signing whole.
set(MCT_SIGNING_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file with the code-signing certificate and key; empty: the package is not signed")
set(MCT_SIGNING_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module (.so) of the token or HSM that holds the signing key")
set(MCT_SIGNING_KEY "" CACHE STRING "The signing key in the token, an RFC 7512 pkcs11: URI")
set(MCT_SIGNING_CERT "" CACHE STRING "The signing key's certificate: a PEM file, or a pkcs11: URI in the token")
set(MCT_SIGNING_CHAIN_FILE "" CACHE FILEPATH "PEM intermediate certificates to embed with a PKCS#11 signature")
set(MCT_SIGNING_PASSWORD_FILE "" CACHE FILEPATH "File that holds the password of MCT_SIGNING_PKCS12, or the token's PIN")
set(MCT_SIGNING_TIMESTAMP_URL "" CACHE STRING "URL of an RFC 3161 time-stamp server; empty: no time stamp")
set(MCT_SIGNING_COMMAND "" CACHE STRING
    "Command that signs the file whose path it gets as its last argument, in place (a signing server's client)")
set(MCT_SIGNING_CA_FILE "" CACHE FILEPATH
    "PEM certificate authorities that the signatures are verified against; empty: the system's")
set(MCT_SIGNING_TSA_CA_FILE "" CACHE FILEPATH
    "PEM certificate authorities that the time stamps are verified against; empty: the system's")
set(MCT_RELEASE_GPG_KEY "" CACHE STRING "OpenPGP key that signs SHA256SUMS (SHA256SUMS.asc); empty: not signed")
# Each setting MCT_SIGNING_<NAME> is scripts/windows-package's --<name>, which checks that they
# choose one way of signing, whole. A pkcs11: URI holds semicolons, which stay in its argument.
set(MCT_WINDOWS_SIGNING)
foreach(setting PKCS12 PKCS11_MODULE KEY CERT CHAIN_FILE PASSWORD_FILE TIMESTAMP_URL COMMAND CA_FILE TSA_CA_FILE)
  if(NOT MCT_SIGNING_${setting} STREQUAL "")
    string(TOLOWER ${setting} option)
    string(REPLACE "_" "-" option ${option})
    string(REPLACE ";" "\\;" value "${MCT_SIGNING_${setting}}")
    list(APPEND MCT_WINDOWS_SIGNING --${option} "${value}")
  endif()
endforeach()
execute_process(COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-package --check-signing
                        ${MCT_WINDOWS_SIGNING}
                RESULT_VARIABLE signing_checked OUTPUT_VARIABLE signing_problem ERROR_VARIABLE signing_problem)
if(NOT signing_checked EQUAL 0)
  message(FATAL_ERROR "${signing_problem}")
endif()
if(NOT MCT_RELEASE_GPG_KEY STREQUAL "")
  list(APPEND MCT_WINDOWS_SIGNING --gpg-key "${MCT_RELEASE_GPG_KEY}")
endif()
