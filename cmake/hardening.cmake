# The hardening that Debian's dpkg-buildflags gives a package, for the optimised Linux builds:
# fortified libc calls, stack protector, read-only relocations bound at start, and a PIE program.
# A packager who passes flags of their own for one of these keeps them: each is added only when the
# flags given (CXXFLAGS, LDFLAGS, or the cache) do not already name it, and QUORVEL_HARDENING=OFF
# adds none. Debug builds (the sanitizer presets) get none: _FORTIFY_SOURCE warns without -O; nor
# does a sanitized build of any kind get it, whose checks the fortified calls would bypass.
option(QUORVEL_HARDENING "Build the optimised configurations with Debian's hardening flags" ON)
if(NOT QUORVEL_HARDENING)
    return()
endif()

set(quorvel_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
string(TOUPPER "${CMAKE_BUILD_TYPE}" quorvel_build_type)
set(quorvel_given_compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${quorvel_build_type}}")
set(quorvel_given_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_MODULE_LINKER_FLAGS}")

if(NOT quorvel_given_compile MATCHES "_FORTIFY_SOURCE" AND NOT QUORVEL_SANITIZE)
    add_compile_definitions("$<${quorvel_optimised}:_FORTIFY_SOURCE=2>")
endif()
if(NOT quorvel_given_compile MATCHES "-f(no-)?stack-protector")
    add_compile_options("$<${quorvel_optimised}:-fstack-protector-strong>")
endif()
if(NOT quorvel_given_link MATCHES "relro")
    add_link_options("$<${quorvel_optimised}:LINKER:-z,relro>")
endif()
if(NOT quorvel_given_link MATCHES "-z,now|-z now|bindnow")
    add_link_options("$<${quorvel_optimised}:LINKER:-z,now>")
endif()

# Executables are PIE: compiled so by CMAKE_POSITION_INDEPENDENT_CODE, and linked so once CMake
# knows that the linker takes -pie (policy CMP0083).
include(CheckPIESupported)
check_pie_supported()
