# The compiler cache: every compilation of the project's sources (the Linux build and its fuzzers,
# the sanitizer build, the MinGW build) goes through ccache, whose entries live in the machine's
# cache directory beside the Windows libraries, ${XDG_CACHE_HOME:-~/.cache}/machine-code-tool/ccache.
# A fresh clone then compiles only what no earlier build on the machine compiled.
#
# Two clones in different folders share the entries: ccache hashes the paths below the common
# folder of the checkout and the build directory relative to the working directory (base_dir),
# and not the working directory itself (hash_dir off). Leaving the directory out is sound here
# because no object holds a path of the checkout or the build directory: the prefix maps of
# CMakeLists.txt (and the fuzzers' own, tests/fuzz) map both out of the debug information and
# __FILE__. The settings are those that a developer may also give ccache by hand
# (CCACHE_DIR=<that directory> CCACHE_BASEDIR=<a folder above the checkouts> CCACHE_NOHASHDIR=true):
# their entries and these are the same.
#
# A cache that is missing is made; a full one drops its oldest entries (ccache's max_size); an
# entry that does not pass ccache's own checksum is compiled anew. Each costs time only
# (tests/cache). Each build directory keeps the counts of its own compilations in
# ccache-stats.log (ccache's stats_log), which `make test` reports (scripts/cache-stats).
#
# MCT_CCACHE=OFF compiles without it. A launcher given by hand is kept, but for a plain "ccache",
# which is taken to mean this one.
option(MCT_CCACHE "Compile through ccache, in the machine's cache directory" ON)
# As scripts/windows-deps finds it.
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(mct_cache_root "$ENV{XDG_CACHE_HOME}/machine-code-tool")
else()
  set(mct_cache_root "$ENV{HOME}/.cache/machine-code-tool")
endif()
set(MCT_CACHE_DIR "${mct_cache_root}" CACHE PATH
    "The machine's cache directory of this project (the Windows libraries, ccache, clang-tidy's results)")
unset(mct_cache_root)

set(MCT_COMPILER_LAUNCHER)
if(NOT MCT_CCACHE)
  # Turned off after a build that had it: its launcher goes.
  foreach(lang C CXX)
    if("${CMAKE_${lang}_COMPILER_LAUNCHER}" MATCHES "CCACHE_STATSLOG=")
      set(CMAKE_${lang}_COMPILER_LAUNCHER "" CACHE STRING "" FORCE)
    endif()
  endforeach()
else()
  find_program(MCT_CCACHE_PROGRAM ccache NO_CMAKE_FIND_ROOT_PATH)
  find_program(MCT_ENV_PROGRAM env NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MCT_CCACHE_PROGRAM OR NOT MCT_ENV_PROGRAM)
    message(STATUS "Compiler cache: ccache not found (scripts/install-deps installs it); compiling without it")
  else()
    # The folder above both the checkout and the build directory (they are usually one tree).
    set(base "${PROJECT_SOURCE_DIR}")
    string(FIND "${PROJECT_BINARY_DIR}/" "${base}/" at)
    while(NOT at EQUAL 0 AND NOT base STREQUAL "/")
      get_filename_component(base "${base}" DIRECTORY)
      string(FIND "${PROJECT_BINARY_DIR}/" "${base}/" at)
    endwhile()
    set(MCT_COMPILER_LAUNCHER ${MCT_ENV_PROGRAM} "CCACHE_DIR=${MCT_CACHE_DIR}/ccache" "CCACHE_BASEDIR=${base}"
        CCACHE_NOHASHDIR=true "CCACHE_STATSLOG=${PROJECT_BINARY_DIR}/ccache-stats.log" ${MCT_CCACHE_PROGRAM})
    foreach(lang C CXX)
      get_filename_component(given "${CMAKE_${lang}_COMPILER_LAUNCHER}" NAME)
      if(NOT CMAKE_${lang}_COMPILER_LAUNCHER OR given STREQUAL "ccache")
        set(CMAKE_${lang}_COMPILER_LAUNCHER ${MCT_COMPILER_LAUNCHER} CACHE STRING "" FORCE)
      endif()
    endforeach()
    message(STATUS "Compiler cache: ${MCT_CACHE_DIR}/ccache (base directory ${base})")
    unset(base)
    unset(at)
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/TargetWalk.cmake)

# mct_relative_prefix_maps(<variable> <working directory>): the prefix maps of the paths that
# ccache hands the compiler, for a compilation that runs in <working directory>.
# Beside its key, base_dir changes what the compiler is given: a path below the base directory
# becomes relative to the working directory (../../../machine_code_tool/form/my_frame.cpp), which
# the absolute maps of CMakeLists.txt do not match. These maps take such a path to what the
# absolute ones make of it (machine_code_tool/form/my_frame.cpp), so that __FILE__ and the debug
# information say the same with the cache and without: the same bytes either way. The checkout's
# map is given last, so that it is tried first (its prefix is the longer where the build directory
# lies inside the checkout). A generated source in the working directory itself is named without
# its directory in the debug information of a build through the cache (no prefix to map); no
# such source uses __FILE__, and the packages carry no debug information.
function(mct_relative_prefix_maps variable dir)
  set(maps)
  if(MCT_COMPILER_LAUNCHER)
    foreach(top ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
      file(RELATIVE_PATH relative ${dir} ${top})
      string(REGEX REPLACE "/+$" "" relative "${relative}")
      if(NOT relative STREQUAL "" AND NOT IS_ABSOLUTE "${relative}")
        list(APPEND maps -ffile-prefix-map=${relative}/=)
      endif()
    endforeach()
  endif()
  set(${variable} ${maps} PARENT_SCOPE)
endfunction()

# mct_map_relative_paths(<directory>): those maps for every target defined in the directory and
# below it, each for the directory that its compilations run in: the build directory's top with
# Ninja, the target's own directory with Makefiles.
function(mct_map_relative_paths dir)
  if(NOT MCT_COMPILER_LAUNCHER)
    return()
  endif()
  mct_collect_targets(targets ${dir})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(CMAKE_GENERATOR MATCHES "Ninja")
      set(working ${CMAKE_BINARY_DIR})
    else()
      get_target_property(working ${target} BINARY_DIR)
    endif()
    mct_relative_prefix_maps(maps ${working})
    if(maps)
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${maps}>")
    endif()
  endforeach()
endfunction()
