# `make windows-package`: the zip that users get, <Linux build dir>/machine-code-tool-<version>-win64.zip,
# with every executable of the global property MCT_WINDOWS_PACKAGE_TARGETS (stripped, and signed
# when a certificate is given), README.txt (English and Chinese), LICENSE.txt (the vendor's terms)
# and THIRD-PARTY-NOTICES.txt (texts in UTF-8 with a byte order mark and CRLF line ends, as Notepad
# reads them best); beside it the Windows Installer package that administrators deploy,
# machine-code-tool-<version>-win64.msi, with the same files, the SBOM of the zip
# (machine-code-tool-<version>-win64.cdx.json, CycloneDX 1.6) and SHA256SUMS of the three.
# scripts/windows-package does the work, from a contents file that names what goes in: the MSI
# takes the zip's files from it, so whatever goes into the zip goes into both.
# The names carry the release's version (MCT_VERSION): not cached (as it was), so that they follow it.
unset(MCT_WINDOWS_PACKAGE CACHE)
get_filename_component(MCT_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/../machine-code-tool-${MCT_VERSION}-win64.zip
                       ABSOLUTE)
string(REGEX REPLACE "[.]zip$" ".msi" MCT_WINDOWS_MSI "${MCT_WINDOWS_PACKAGE}")

include(${CMAKE_CURRENT_LIST_DIR}/WindowsSigning.cmake)

get_property(MCT_PACKAGE_TARGETS GLOBAL PROPERTY MCT_WINDOWS_PACKAGE_TARGETS)

# The third-party software in the executables, from what their links took (scripts/third-party):
# each link writes its map beside the executable, from which THIRD-PARTY-NOTICES.txt and the SBOM's
# template are made. A linked library that no component accounts for fails them. The map changes
# nothing in the executable.
set(MCT_THIRD_PARTY_NOTICES ${CMAKE_BINARY_DIR}/package/THIRD-PARTY-NOTICES.txt)
set(MCT_SBOM_TEMPLATE ${CMAKE_BINARY_DIR}/package/sbom-template.cdx.json)
set(MCT_THIRD_PARTY_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/third-party)
# The executables' maps and the library prefixes, as scripts/third-party takes them (its check in
# tests/windows takes the same).
set(MCT_THIRD_PARTY_LINKS --own ${PROJECT_SOURCE_DIR} --own ${PROJECT_BINARY_DIR} --header ${MCT_UTF8CPP_INCLUDE_DIR})
# Made again when a library's provenance changes (scripts/windows-deps brings the newest version
# listed up to date on every run); a prefix without it fails the collection, with the reason.
set(provenance)
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND MCT_THIRD_PARTY_LINKS --prefixes ${prefix})
  if(EXISTS ${prefix}/share/mct-provenance/source.txt)
    list(APPEND provenance ${prefix}/share/mct-provenance/source.txt)
  endif()
endforeach()
foreach(target IN LISTS MCT_PACKAGE_TARGETS)
  set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS "LINKER:-Map=$<TARGET_FILE:${target}>.map")
  list(APPEND MCT_THIRD_PARTY_LINKS --exe "$<TARGET_FILE_NAME:${target}>=$<TARGET_FILE:${target}>.map")
endforeach()
add_custom_command(OUTPUT ${MCT_THIRD_PARTY_NOTICES} ${MCT_SBOM_TEMPLATE}
  COMMAND /usr/bin/python3 ${MCT_THIRD_PARTY_SCRIPT} collect ${MCT_THIRD_PARTY_LINKS}
          --product machine-code-tool --version ${MCT_VERSION} --project-version ${PROJECT_VERSION}
          --vendor ${MCT_COMPANY_NAME}
          --notices ${MCT_THIRD_PARTY_NOTICES} --sbom ${MCT_SBOM_TEMPLATE}
  DEPENDS ${MCT_PACKAGE_TARGETS} ${MCT_THIRD_PARTY_SCRIPT} ${provenance}
  COMMENT "Third-party notices and SBOM of the Windows executables"
  VERBATIM)
# Part of the test build's "all", so that the tests that package (the MSI's, the signing's) find
# the notices made and never build them side by side.
if(MCT_BUILD_TESTS)
  set(mct_third_party_all ALL)
endif()
add_custom_target(windows-third-party ${mct_third_party_all} DEPENDS ${MCT_THIRD_PARTY_NOTICES} ${MCT_SBOM_TEMPLATE})

set(contents "folder machine-code-tool-${MCT_VERSION}-win64\nsource ${PROJECT_SOURCE_DIR}\nstrip ${CMAKE_STRIP}\n")
foreach(target IN LISTS MCT_PACKAGE_TARGETS)
  string(APPEND contents "exe $<TARGET_FILE:${target}>\n")
endforeach()
string(APPEND contents "text ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt README.txt\n")
# The vendor's terms, and the third-party notices with the SBOM (<zip name>.cdx.json beside it).
string(APPEND contents "text ${MCT_VENDOR_LICENSE_FILE} LICENSE.txt\n")
string(APPEND contents "text ${MCT_THIRD_PARTY_NOTICES} THIRD-PARTY-NOTICES.txt\nsbom ${MCT_SBOM_TEMPLATE}\n")
# README.txt gives the cmdkey line with the target name that this build looks for.
mct_credential_names("${MCT_SMTP_HOST}" "${MCT_SMTP_PORT}" MCT_CREDENTIAL_TARGET unused)
string(APPEND contents "value CREDENTIAL_TARGET ${MCT_CREDENTIAL_TARGET}\nvalue LICENSING_MAILBOX ${MCT_LICENSING_MAILBOX}\n")
# And the file names of the packages, the vendor's name as the signature and the installation
# folder show it.
string(APPEND contents "value VERSION ${MCT_VERSION}\nvalue COMPANY_NAME ${MCT_COMPANY_NAME}\n")
# The MSI's UpgradeCode: one for every version built with the same relay, derived as the credential
# target is, so that a newer version replaces an older one and the builds for two relays (two
# vendors' or a test relay's) are two products that never replace each other. A UUID of version 5
# in a namespace of this project's own.
string(UUID MCT_MSI_UPGRADE_CODE NAMESPACE 3f5c9a62-8d0e-4b57-9a47-2c1f6e0b8d13
       NAME "${MCT_CREDENTIAL_TARGET}" TYPE SHA1 UPPER)
string(APPEND contents "version ${MCT_VERSION}\ncompany ${MCT_COMPANY_NAME}\nupgrade-code ${MCT_MSI_UPGRADE_CODE}\n"
       "icon ${PROJECT_SOURCE_DIR}/machine_code_tool/app/key_icon.ico\n"
       "msi-template ${PROJECT_SOURCE_DIR}/packaging/windows/machine-code-tool.wxs.in\n")
# The vendor's support contacts: the Add/Remove Programs entry and the SBOM's manufacturer.
string(APPEND contents "support-phone ${MCT_SUPPORT_PHONE}\nsupport-url ${MCT_SUPPORT_URL}\n"
       "support-email ${MCT_SUPPORT_EMAIL}\n")
# The settings that the package carries, which the package step prints and the SBOM records
# (none is a secret: the relay password is no setting). The CA bundle by its name: its path is
# this machine's.
get_filename_component(ca_bundle "${MCT_SMTP_CA_FILE}" NAME)
foreach(setting MCT_VERSION MCT_COMPANY_NAME MCT_LEGAL_COPYRIGHT MCT_SMTP_HOST MCT_SMTP_PORT MCT_SMTP_TLS
                MCT_LICENSING_MAILBOX MCT_REQUEST_MAILBOX MCT_SUPPORT_PHONE MCT_SUPPORT_URL MCT_SUPPORT_EMAIL)
  string(APPEND contents "setting ${setting} ${${setting}}\n")
endforeach()
string(APPEND contents "setting MCT_SMTP_CA_FILE ${ca_bundle}\n")
set(MCT_WINDOWS_PACKAGE_CONTENTS ${CMAKE_BINARY_DIR}/package/contents.txt)
file(GENERATE OUTPUT ${MCT_WINDOWS_PACKAGE_CONTENTS} CONTENT "${contents}")

set(MCT_WINDOWS_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/windows-package)
# The executables alone, for the check that another checkout builds the same zip.
add_custom_target(windows-executables)
add_dependencies(windows-executables ${MCT_PACKAGE_TARGETS})
# What the contents file names besides them: the executables and what is made from their links.
add_custom_target(windows-package-files)
add_dependencies(windows-package-files windows-executables windows-third-party)
add_custom_target(windows-package
  COMMAND /usr/bin/python3 ${MCT_WINDOWS_PACKAGE_SCRIPT} --contents ${MCT_WINDOWS_PACKAGE_CONTENTS} --zip ${MCT_WINDOWS_PACKAGE}
          --msi ${MCT_WINDOWS_MSI}
          ${MCT_WINDOWS_SIGNING}
  VERBATIM)
add_dependencies(windows-package windows-package-files)
