# Part of the install script: when the install strips (cpack, cmake --install --strip), the
# programs lose what strip's default keeps and Debian's packages leave out too: the .comment
# and .note sections and the symbols no relocation needs. Set before it runs:
#   kvr_strip_program       the strip program of the toolchain
#   kvr_stripped_programs   the programs, relative to the install prefix
if(NOT CMAKE_INSTALL_DO_STRIP)
  return()
endif()
foreach(program IN LISTS kvr_stripped_programs)
  set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}")
  execute_process(
    COMMAND "${kvr_strip_program}" --remove-section=.comment --remove-section=.note
            --strip-unneeded "${path}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${kvr_strip_program} could not strip ${path}")
  endif()
endforeach()
