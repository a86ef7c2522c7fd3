# Included into a third-party library's CMake build (CMAKE_PROJECT_INCLUDE) by scripts/windows-deps:
# leaves out of its static libraries the source files that no program of this project links, so
# that a new machine does not compile them. A static library's member that no program pulls in
# changes nothing in any executable; one that a program does need fails its link, loudly.
#
# MCT_SKIP_SOURCES_FILE names the list (scripts/unlinked-sources writes it): one source a line,
# "<target> <file name>" (the name without its directory); "#" starts a comment.
include_guard(GLOBAL)

function(mct_skip_unlinked_sources)
  file(STRINGS "${MCT_SKIP_SOURCES_FILE}" lines)
  set(targets)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([^ ]+) +([^ ]+)$")
      message(FATAL_ERROR "${MCT_SKIP_SOURCES_FILE}: not a target and a file name: ${line}")
    endif()
    if(NOT TARGET ${CMAKE_MATCH_1})
      message(FATAL_ERROR "${MCT_SKIP_SOURCES_FILE}: no target ${CMAKE_MATCH_1}")
    endif()
    list(APPEND targets ${CMAKE_MATCH_1})
    list(APPEND skip_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  list(REMOVE_DUPLICATES targets)
  set(skipped 0)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    foreach(source IN LISTS sources)
      get_filename_component(name "${source}" NAME)
      # list(FIND), not IN_LIST: the libraries' builds ask for CMake versions before that.
      list(FIND skip_${target} "${name}" index)
      if(index GREATER -1)
        math(EXPR skipped "${skipped} + 1")
      else()
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES "${kept}")
  endforeach()
  # A name that matches no source is left over from another version of the library: harmless.
  message(STATUS "skip-unlinked-sources: ${skipped} source files that no program links are not built")
endfunction()

# After the whole project is read, when every target has its sources.
if(MCT_SKIP_SOURCES_FILE)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL mct_skip_unlinked_sources)
endif()
