# cmake -DPROGRAM=<executable> -DBUNDLE=<path> -P no_bundle_path.cmake
# Fails unless the bundle that the program's settings were configured from is gone, and neither
# its path nor its file name is among the program's strings: the certificate authorities were
# compiled in, and nothing at run time can look for them on disk.
if(EXISTS "${BUNDLE}")
  message(FATAL_ERROR "${BUNDLE} still exists: the test would not show that the program does without it")
endif()
get_filename_component(name "${BUNDLE}" NAME)
foreach(needle "${BUNDLE}" "${name}")
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${needle}")
  file(STRINGS "${PROGRAM}" hits REGEX "${pattern}")
  if(hits)
    message(FATAL_ERROR "${PROGRAM} holds \"${needle}\":\n${hits}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: no trace of ${BUNDLE}, which is gone")
