# `make windows-package`: the zip that users get, <Linux build dir>/machine-code-tool-<version>-win64.zip,
# with the stripped executable and README.txt (English and Chinese, UTF-8 with a byte order mark
# and CRLF line ends, as Notepad reads them best).
get_filename_component(MCT_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/../machine-code-tool-${PROJECT_VERSION}-win64.zip
                       ABSOLUTE)
set(MCT_WINDOWS_PACKAGE ${MCT_WINDOWS_PACKAGE} CACHE FILEPATH "Where `make windows-package` writes the zip")
set(stage ${CMAKE_BINARY_DIR}/package/machine-code-tool-${PROJECT_VERSION}-win64)
# README.txt gives the cmdkey line with the target name that this build looks for.
mct_credential_names("${MCT_SMTP_HOST}" "${MCT_SMTP_PORT}" MCT_CREDENTIAL_TARGET unused)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
add_custom_target(windows-package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_STRIP} -o ${stage}/machine-code-tool.exe $<TARGET_FILE:machine-code-tool>
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt -DOUT=${stage}/README.txt
          -DCREDENTIAL_TARGET=${MCT_CREDENTIAL_TARGET} -DLICENSING_MAILBOX=${MCT_LICENSING_MAILBOX}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows-text.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MCT_WINDOWS_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${MCT_WINDOWS_PACKAGE} --format=zip machine-code-tool-${PROJECT_VERSION}-win64
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
  DEPENDS machine-code-tool
  COMMENT "Writing ${MCT_WINDOWS_PACKAGE}"
  VERBATIM)
