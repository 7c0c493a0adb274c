# KVR_HARDENING: compile and link the host programs with the hardening flags
# that Debian builds its packages with, as dpkg-buildflags gives them for
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (fortified functions, stack
# protector, format checks, read-only relocations bound at start-up). The
# optimisation, debugging and path-mapping flags it gives are left out: the
# build type decides those. Included before any target is defined, so every
# library and program of the build gets the same flags.

option(KVR_HARDENING "Build with the hardening flags of dpkg-buildflags (for the Debian package)"
       OFF)
if(NOT KVR_HARDENING)
  return()
endif()

find_program(KVR_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KVR_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "KVR_HARDENING needs dpkg-buildflags (Debian package dpkg-dev)")
endif()

# The flags of one kind, as a list, without those that the build type owns.
function(kvr_hardening_flags kind result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${KVR_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

kvr_hardening_flags(CPPFLAGS kvr_cppflags)
kvr_hardening_flags(CXXFLAGS kvr_cxxflags)
kvr_hardening_flags(LDFLAGS kvr_ldflags)
if(NOT kvr_cppflags MATCHES "_FORTIFY_SOURCE" OR NOT kvr_ldflags MATCHES "-z,now")
  message(FATAL_ERROR "dpkg-buildflags gave no fortify or bind-now flags: \
CPPFLAGS ${kvr_cppflags}, LDFLAGS ${kvr_ldflags}")
endif()
add_compile_options(${kvr_cppflags} ${kvr_cxxflags})
add_link_options(${kvr_ldflags})
message(STATUS "Hardening flags: ${kvr_cppflags} ${kvr_cxxflags} ${kvr_ldflags}")
