# Included into Poco's CMake build by scripts/windows-deps (CMAKE_PROJECT_Poco_INCLUDE): each of its
# libraries compiles its C++ sources with one precompiled header. Every Poco header includes
# Poco/Foundation.h first, which on Windows brings windows.h, winsock2.h and the rest; parsing
# those takes most of each file's compile time, once per file. The precompiled header holds what
# the files include first anyway, and a few standard headers that nearly all of them use.
include_guard(GLOBAL)

function(mct_poco_precompiled_header)
  foreach(target Foundation Net Util Crypto NetSSL)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:<Poco/Foundation.h$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<Poco/Exception.h$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<istream$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<ostream$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<sstream$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<map$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<memory$<ANGLE-R>>"
        "$<$<COMPILE_LANGUAGE:CXX>:<algorithm$<ANGLE-R>>")
    endif()
  endforeach()
endfunction()

# After the whole project is read, when every library is defined.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL mct_poco_precompiled_header)
