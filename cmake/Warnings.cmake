# The project's compiler warnings, for every target that it builds (libraries, programs, tests,
# fuzzers, benchmarks), in the Linux and the Windows build alike: an interface target, linked by
# mct_link_warnings() into each target once they all exist, so that no new target can miss it.
# Third-party headers (wx, Poco, OpenSSL, googletest, Google Benchmark) come in as system
# headers, which the compiler does not warn about.
#
# MCT_WERROR makes them errors. It is off by default, so that a user's `make run` on a newer
# compiler, with new warnings of its own, still builds; `make test` (and so CI) turns it on.
option(MCT_WERROR "Treat the project's compiler warnings as errors (make test turns it on)" OFF)

# -Wconversion: the narrowing of sizes, code units and byte values is where this code handles
# outside bytes (SMBIOS tables, UTF-16, SMTP replies); each narrowing is written out.
set(MCT_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(MCT_WERROR)
  list(APPEND MCT_WARNING_FLAGS -Werror)
endif()
add_library(mct_warnings INTERFACE)
target_compile_options(mct_warnings INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:${MCT_WARNING_FLAGS}>")

include(${CMAKE_CURRENT_LIST_DIR}/TargetWalk.cmake)

# mct_link_warnings(<directory>): links mct_warnings into every compiled target defined in the
# directory and below it, but for those of sources outside the project (googletest, which the
# Windows build compiles from Debian's sources), whose include directories become system ones.
function(mct_link_warnings dir)
  mct_collect_targets(targets ${dir})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH inside ${PROJECT_SOURCE_DIR} ${source_dir})
    if(inside MATCHES "^\\.\\./" OR IS_ABSOLUTE "${inside}")
      get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
      if(includes)
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${includes})
      endif()
    else()
      target_link_libraries(${target} PRIVATE mct_warnings)
    endif()
  endforeach()
endfunction()
