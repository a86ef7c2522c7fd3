# mct_collect_targets(<variable> <directory>): every target defined in the directory and below it,
# the directory's own first, then each subdirectory's in the order they were added, into
# <variable>. Those of sources outside the project that a subdirectory adds (googletest, which the
# Windows build compiles from Debian's sources) are among them: each caller picks its own.
# Imported and alias targets are not (BUILDSYSTEM_TARGETS lists neither).
include_guard(GLOBAL)

function(mct_collect_targets variable dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    mct_collect_targets(below ${subdir})
    list(APPEND targets ${below})
  endforeach()
  set(${variable} "${targets}" PARENT_SCOPE)
endfunction()
