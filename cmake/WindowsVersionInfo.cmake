# The version resource of a Windows executable (VERSIONINFO): what Explorer's "Details" tab shows
# and what AppLocker and App Control publisher rules read (product name and file version).
#
#   mct_windows_version_info(<target> DESCRIPTION <text> [INTERNAL_NAME <name>] [ORIGINAL_FILENAME <file>])
#
# INTERNAL_NAME defaults to the target's output name and ORIGINAL_FILENAME to it with ".exe", the
# name the executable is shipped under. The product name, version (MCT_VERSION), company and
# copyright are the release's and the same in every executable of it.

set(MCT_COMPANY_NAME "Vendor name not set (build setting MCT_COMPANY_NAME)" CACHE STRING
    "CompanyName of the Windows executables' version resource: the vendor who ships them")
set(MCT_LEGAL_COPYRIGHT "Copyright notice not set (build setting MCT_LEGAL_COPYRIGHT)" CACHE STRING
    "LegalCopyright of the Windows executables' version resource")
mct_check_vendor_text(MCT_COMPANY_NAME "${MCT_COMPANY_NAME}")
mct_check_vendor_text(MCT_LEGAL_COPYRIGHT "${MCT_LEGAL_COPYRIGHT}")
set(MCT_VERSION_INFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_info.rc.in)

# A text as the body of a resource-script string literal: quotes doubled, backslashes doubled
# (windres reads C escapes in them).
function(mct_rc_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(mct_windows_version_info target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;INTERNAL_NAME;ORIGINAL_FILENAME" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "mct_windows_version_info(${target}): DESCRIPTION is required")
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  if(NOT arg_INTERNAL_NAME)
    set(arg_INTERNAL_NAME ${output_name})
  endif()
  if(NOT arg_ORIGINAL_FILENAME)
    set(arg_ORIGINAL_FILENAME ${output_name}.exe)
  endif()

  # FILEVERSION and PRODUCTVERSION take four numbers; the release's version (MCT_VERSION) has three.
  set(numbers ${MCT_VERSION_NUMBERS} 0)
  list(JOIN numbers "," VERSION_NUMBERS)
  list(JOIN numbers "." VERSION_TEXT)

  mct_rc_string(PRODUCT_NAME "Machine Code Tool")
  mct_rc_string(FILE_DESCRIPTION "${arg_DESCRIPTION}")
  mct_rc_string(INTERNAL_NAME "${arg_INTERNAL_NAME}")
  mct_rc_string(ORIGINAL_FILENAME "${arg_ORIGINAL_FILENAME}")
  mct_rc_string(COMPANY_NAME "${MCT_COMPANY_NAME}")
  mct_rc_string(LEGAL_COPYRIGHT "${MCT_LEGAL_COPYRIGHT}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${MCT_VERSION_INFO_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
