# Checks the compiler core's objects as the DOS build will see them: every
# symbol that an object needs from outside the core must be one that the DOS
# program's small runtime provides (memory and string functions, operator new
# and delete, the library's few __throw_ entry points that end the program).
# Anything else (iostream, exceptions, printf, thread-safe statics, hash maps,
# 64-bit division helpers) fails the build, naming the object and the symbol.
# Prints the code size, the sum of the objects' .text sections.
#
# cmake -DOBJECT_LIST=<file, one object per line> -DNM=<nm> -DSIZE=<size>
#       -DSTAMP=<file> -P check_freestanding.cmake

cmake_minimum_required(VERSION 3.25)
set(runtime
  memcpy memmove memset memcmp memchr strlen
  _ZnwjRKSt9nothrow_t _ZnajRKSt9nothrow_t _ZSt7nothrow _Znwj _Znaj
  _ZdlPv _ZdlPvj _ZdaPv _ZdaPvj _ZdlPvRKSt9nothrow_t
  _ZSt17__throw_bad_allocv _ZSt28__throw_bad_array_new_lengthv _ZSt20__throw_length_errorPKc
  _ZSt19__throw_logic_errorPKc _ZSt24__throw_out_of_range_fmtPKcz
  _ZSt25__throw_bad_function_callv __cxa_pure_virtual __cxa_atexit __dso_handle)

# Named reasons for what is most likely to creep in.
set(forbidden_patterns
  "__cxa_throw|__cxa_begin_catch|__cxa_allocate_exception|__gxx_personality|_Unwind_" "exceptions"
  "__cxa_guard_" "a thread-safe static"
  "printf" "printf-style formatting"
  "_ZSt4cout|_ZSt4cerr|basic_ostream|basic_istream|ios_base|basic_ios" "iostream"
  "_Hashtable|_Prime_rehash_policy|unordered_map" "std::unordered_map"
  "__udivdi3|__divdi3|__umoddi3|__moddi3" "a 64-bit division, which the DOS runtime lacks"
  "_filesystem|filesystem" "std::filesystem")

file(STRINGS "${OBJECT_LIST}" objects)
set(defined)
set(needed)
foreach(object IN LISTS objects)
  execute_process(COMMAND "${NM}" --defined-only --format=posix "${object}"
                  OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} cannot read ${object}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+ [A-Za-z]" lines "${out}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n?([^ ]+) .*$" "\\1" symbol "${line}")
    list(APPEND defined "${symbol}")
  endforeach()
endforeach()

set(problems)
set(text_bytes 0)
set(data_bytes 0)
foreach(object IN LISTS objects)
  get_filename_component(name "${object}" NAME)
  execute_process(COMMAND "${NM}" --undefined-only --format=posix "${object}"
                  OUTPUT_VARIABLE out)
  string(REGEX MATCHALL "(^|\n)[^ \n]+ U" lines "${out}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n?([^ ]+) U$" "\\1" symbol "${line}")
    if(symbol IN_LIST defined OR symbol IN_LIST runtime)
      continue()
    endif()
    set(reason "not in the DOS program's runtime")
    set(patterns ${forbidden_patterns})
    while(patterns)
      list(POP_FRONT patterns pattern why)
      if(symbol MATCHES "${pattern}")
        set(reason "${why}")
        break()
      endif()
    endwhile()
    list(APPEND problems "${name} needs ${symbol}: ${reason}")
  endforeach()

  execute_process(COMMAND "${SIZE}" -A "${object}" OUTPUT_VARIABLE out)
  string(REGEX MATCHALL "\n\\.[a-z]+[^ \n]* +[0-9]+" sections "${out}")
  foreach(section IN LISTS sections)
    string(REGEX REPLACE "^\n(\\.[^ ]+) +([0-9]+)$" "\\1;\\2" parts "${section}")
    list(GET parts 0 section_name)
    list(GET parts 1 bytes)
    if(section_name MATCHES "^\\.text")
      math(EXPR text_bytes "${text_bytes} + ${bytes}")
    elseif(section_name MATCHES "^\\.(rodata|data|bss)")
      math(EXPR data_bytes "${data_bytes} + ${bytes}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The compiler core is not freestanding:\n  ${text}")
endif()
list(LENGTH objects count)
message(STATUS "Compiler core, ${count} objects at -m16 -Oz: ${text_bytes} bytes of code "
               "(.text), ${data_bytes} bytes of data (.rodata, .data, .bss)")
file(WRITE "${STAMP}" "text ${text_bytes}\ndata ${data_bytes}\n")
