# The settings that a release carries beyond the relay: its version, and the vendor's texts that the
# Windows installer, the version resources and the SBOM show. Checked when the build is configured,
# so that a value that no Windows Installer, resource compiler or SBOM reader takes stops the build
# with its reason, rather than a package that installs wrongly or not at all.
#
# mct_check_version(<value>)
# <value> must be x.y.z, three decimal numbers without leading zeros, in the ranges of the MSI's
# ProductVersion: x and y at most 255, z at most 65535. Windows Installer compares the first three
# fields only, and an upgrade replaces the installed files only when one of them grows.
#
# mct_check_vendor_text(<setting> <value> [OPTIONAL])
# A vendor text may hold any Unicode text, but no control character (a tab or line break would cut
# the SBOM's and the installer's records), and is not empty unless OPTIONAL.
#
# mct_check_support_url(<value>)
# Empty, or an http:// or https:// URL without spaces or control characters (Add/Remove Programs
# opens it as the product's help link).
#
# mct_check_support_email(<value>)
# Empty, or a mail address (local part @ domain, no spaces or angle brackets: the address alone).
#
# Usable in script mode (cmake -P) as well.
function(mct_check_version value)
  set(what "MCT_VERSION '${value}'")
  if(NOT value MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "${what} is not a version of three numbers, x.y.z (e.g. 3.0.1), without leading zeros: "
                        "the MSI's ProductVersion and the version resources take three numbers")
  endif()
  foreach(part "1;major;255" "2;minor;255" "3;build;65535")
    list(GET part 0 index)
    list(GET part 1 name)
    list(GET part 2 limit)
    # Compared as strings of digits first, so that no number is too large for CMake's arithmetic.
    string(LENGTH "${CMAKE_MATCH_${index}}" digits)
    if(digits GREATER 5 OR CMAKE_MATCH_${index} GREATER limit)
      message(FATAL_ERROR "${what}: its ${name} number ${CMAKE_MATCH_${index}} is above ${limit}, the largest "
                          "that Windows Installer takes in a ProductVersion")
    endif()
  endforeach()
endfunction()

function(mct_check_vendor_text setting value)
  set(optional "${ARGN}")
  if(value STREQUAL "" AND NOT optional STREQUAL "OPTIONAL")
    message(FATAL_ERROR "${setting} is empty: the installer and the SBOM name the vendor by it")
  endif()
  # CMake's regular expressions take no \x escapes: the control characters are matched through a
  # class made of them.
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  string(ASCII 127 delete)
  if(value MATCHES "[${first_control}-${last_control}${delete}]")
    message(FATAL_ERROR "${setting} '${value}' holds a control character (a tab or a line break): "
                        "the installer's and the SBOM's records take one line of text")
  endif()
endfunction()

function(mct_check_support_url value)
  if(value STREQUAL "")
    return()
  endif()
  mct_check_vendor_text(MCT_SUPPORT_URL "${value}")
  if(NOT value MATCHES "^https?://[^/ ]+" OR value MATCHES " ")
    message(FATAL_ERROR "MCT_SUPPORT_URL '${value}' is not an http:// or https:// URL without spaces: "
                        "Add/Remove Programs opens it as the product's help link")
  endif()
endfunction()

function(mct_check_support_email value)
  if(value STREQUAL "")
    return()
  endif()
  mct_check_vendor_text(MCT_SUPPORT_EMAIL "${value}")
  if(NOT value MATCHES "^[^@ <>]+@[^@ <>.][^@ <>]*$")
    message(FATAL_ERROR "MCT_SUPPORT_EMAIL '${value}' is not a mail address alone (name@example.com)")
  endif()
endfunction()
