# Checks a linked TALVORIN.COM (ELF, with OBJDUMP and NAME given): the driver block lies right
# in front of the serial handler and the signature of interrupt 33h in front of its handler;
# every call and jump of the resident part lands in the resident part, which ends where the menu segment begins (the
# installing part behind it is given back to DOS), and says how large the resident part is.

set(goal 4096)
execute_process(COMMAND "${OBJDUMP}" -t "${ELF}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT symbols MATCHES "\n0*([0-9a-f]+) [^\n]* talvorin_menu_area\n")
  message(FATAL_ERROR "${ELF}: no symbol talvorin_menu_area")
endif()
math(EXPR menu_area "0x${CMAKE_MATCH_1}")
foreach(pair "talvorin_driver_block;talvorin_serial_entry;16" "talvorin_mouse_signature;talvorin_mouse_entry;4")
  list(GET pair 0 data)
  list(GET pair 1 code)
  list(GET pair 2 distance)
  if(NOT symbols MATCHES "\n0*([0-9a-f]+) [^\n]* ${data}\n")
    message(FATAL_ERROR "${ELF}: no symbol ${data}")
  endif()
  math(EXPR data_at "0x${CMAKE_MATCH_1}")
  if(NOT symbols MATCHES "\n0*([0-9a-f]+) [^\n]* ${code}\n")
    message(FATAL_ERROR "${ELF}: no symbol ${code}")
  endif()
  math(EXPR code_at "0x${CMAKE_MATCH_1} - ${data_at}")
  if(NOT code_at EQUAL distance)
    message(FATAL_ERROR "${ELF}: ${code} does not follow ${data} at ${distance} bytes")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -d -M i8086 -j .resident -j .serial_entry -j .mouse_entry
                        "${ELF}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump could not disassemble ${ELF}")
endif()
string(REGEX MATCHALL "\t(call|jmp|j[a-z]+)[lw]? +0x[0-9a-f]+ <[^>\n]+>" branches "${listing}")
set(outside)
foreach(branch IN LISTS branches)
  string(REGEX REPLACE ".*0x([0-9a-f]+) <.*" "\\1" target "${branch}")
  math(EXPR target "0x${target}")
  if(target GREATER_EQUAL menu_area OR target LESS 256)
    list(APPEND outside "${branch}")
  endif()
endforeach()
if(outside)
  string(REPLACE ";" "\n" outside "${outside}")
  message(FATAL_ERROR "${ELF}: the resident part reaches code that is not resident:\n${outside}")
endif()

# The program segment prefix stays too.
math(EXPR margin "${goal} - ${menu_area}")
message(STATUS "${NAME}: ${menu_area} bytes resident besides the menu segment "
               "(goal ${goal}: ${margin} to spare)")
