# MCT_SANITIZE: the whole Linux tree built with AddressSanitizer and UndefinedBehaviorSanitizer,
# for its suites (`make sanitize`, part of `make test`, in a build directory of its own). Every
# report ends the program (-fno-sanitize-recover=all), leaks included: LeakSanitizer runs at exit,
# with the suppressions of tests/sanitizers/lsan.supp (libraries only, each with its reason).
# The fuzzers are instrumented already, and the package and the benchmarks would only measure an
# instrumented build's bytes and times: none of them is built here.
option(MCT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (Linux, for the test suites)" OFF)
if(NOT MCT_SANITIZE)
  return()
endif()
if(WIN32)
  message(FATAL_ERROR "MCT_SANITIZE is for the Linux build")
endif()
set(MCT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${MCT_SANITIZER_FLAGS}>")
add_link_options(${MCT_SANITIZER_FLAGS})
set(MCT_BUILD_FUZZERS OFF)
set(MCT_BUILD_PACKAGE OFF)
set(MCT_BUILD_BENCH OFF)

# The sanitizers' options and the leak suppressions are compiled into every program (the
# runtimes ask the program for its defaults), so that every ctest entry, every program that an
# entry starts, and a program run by hand behave alike; ASAN_OPTIONS, LSAN_OPTIONS and
# UBSAN_OPTIONS still add to them.
file(READ ${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp MCT_LSAN_SUPPRESSIONS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp)
set(MCT_ASAN_OPTIONS "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1")
set(MCT_UBSAN_OPTIONS "halt_on_error=1:print_stacktrace=1")
configure_file(${PROJECT_SOURCE_DIR}/tests/sanitizers/sanitizer_defaults.cpp.in
               ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp @ONLY)
add_library(mct_sanitizer_defaults OBJECT ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/TargetWalk.cmake)

# mct_link_sanitizer_defaults(<directory>): the defaults into every program defined in the
# directory and below it.
function(mct_link_sanitizer_defaults dir)
  mct_collect_targets(targets ${dir})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE mct_sanitizer_defaults)
    endif()
  endforeach()
endfunction()
