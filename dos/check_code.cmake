# Checks the code of a linked DOS program for instructions it must not hold,
# run with `cmake -P` given ELF (the linked program) and OBJDUMP:
#   - a LOCK prefix: DOSBox drops an address-size prefix that comes before
#     one, and on the one processor of a DOS PC an atomic read-modify-write
#     instruction needs none;
#   - instructions that a 386 does not have (486 and later), and those of a
#     floating-point coprocessor, which a 386 need not have.
# A program that holds one is not made.

execute_process(COMMAND "${OBJDUMP}" -d -M i8086 "${ELF}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump could not disassemble ${ELF}:\n${errors}")
endif()

set(forbidden "lock|xadd[a-z]*|cmpxchg[a-z0-9]*|bswap|cpuid|rdtsc|cmov[a-z]*|invd|wbinvd|invlpg|f[a-z0-9]+")
string(REGEX MATCHALL "\n *[0-9a-f]+:\t[0-9a-f ]+\t(${forbidden})[ \n][^\n]*" found "${listing}")
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 10 shown)
  string(REPLACE "\n" "" shown "${shown}")
  string(REPLACE ";" "\n" shown "${shown}")
  message(FATAL_ERROR "${ELF}: ${count} instructions that a DOS program for the 386 must not hold \
(LOCK prefixes, 486 or coprocessor instructions), among them:\n${shown}")
endif()
