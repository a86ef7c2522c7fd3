# The hardening of every program of the build.
#
# Linux: the flags with which Debian builds its packages, as dpkg-buildflags gives them with all
# hardening features on (_FORTIFY_SOURCE, the strong stack protector, format checks, read-only
# relocations bound at start, -z relro -z now), less what the build sets itself: the optimisation
# and debugging levels of the build type and the path maps (CMakeLists.txt, "Reproducible builds").
# _FORTIFY_SOURCE needs the optimiser, so a Debug build goes without it.
#
# Windows (MinGW): the strong stack protector and _FORTIFY_SOURCE=2 (both from GCC's libssp,
# linked statically), terminal-server awareness, and DLLs from System32 only (mct_harden_windows_
# executable below). ASLR with high-entropy addresses, DEP and the relocations that ASLR needs are
# the linker's defaults. Control Flow Guard is not there: this GCC has no -mguard=cf. The cached
# libraries (wx, Poco, OpenSSL: scripts/windows-deps) are built with their own flags; these apply
# to the project's code.
if(WIN32)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>")
  add_compile_definitions("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:_FORTIFY_SOURCE=2>")
  add_link_options(-fstack-protector-strong -Wl,--tsaware)
  set(MCT_DLL_SEARCH_SOURCE ${PROJECT_SOURCE_DIR}/machine_code_tool/platform/dll_search_windows.cpp)
  set(MCT_PE_LOAD_CONFIG ${PROJECT_SOURCE_DIR}/scripts/pe-load-config)
else()
  find_program(MCT_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT MCT_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags not found (scripts/install-deps installs dpkg-dev)")
  endif()
  # mct_debian_flags(<CPPFLAGS|CXXFLAGS|LDFLAGS> <out>): the hardening flags of that variable.
  function(mct_debian_flags variable out)
    execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${MCT_DPKG_BUILDFLAGS} --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  mct_debian_flags(CPPFLAGS mct_cppflags)
  mct_debian_flags(CXXFLAGS mct_cxxflags)
  mct_debian_flags(LDFLAGS mct_ldflags)
  foreach(flag IN LISTS mct_cppflags mct_cxxflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:${flag}>")
    else()
      add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${flag}>")
    endif()
  endforeach()
  add_link_options(${mct_ldflags})
  set(MCT_HARDENING_FLAGS ${mct_cppflags} ${mct_cxxflags} ${mct_ldflags})
  list(REMOVE_DUPLICATES MCT_HARDENING_FLAGS)
  message(STATUS "Hardening flags (dpkg-buildflags): ${MCT_HARDENING_FLAGS}")
endif()

# mct_harden_windows_executable(<target>): links dll_search_windows.cpp into a Windows executable
# and writes its load configuration directory into the PE header after the link. Every
# executable that ships, and the test builds of them, take it.
function(mct_harden_windows_executable target)
  target_sources(${target} PRIVATE ${MCT_DLL_SEARCH_SOURCE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${MCT_PE_LOAD_CONFIG} ${CMAKE_NM} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
