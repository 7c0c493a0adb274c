# Checks a core's objects (the compiler core's, the driver core's) as a DOS
# program links them: every symbol that an object needs from outside the core
# must be one that the DOS runtime (dos/) defines; with NO_ALLOCATION, not
# operator new or delete either. Anything else (iostream, exceptions, printf,
# thread-safe statics, hash maps, 64-bit division helpers, files) fails the
# build, naming the object, the symbol and, where it can, what brought it in.
# Prints the size of the core: the sum of its objects' .text sections, and of
# their data.
#
# cmake -DCORE_OBJECTS=<file> -DRUNTIME_OBJECTS=<file> (one object per line)
#       -DNM=<nm> -DSIZE=<size> -DSTAMP=<file> [-DNAME=<core's name>]
#       [-DNO_ALLOCATION=ON] -P check_freestanding.cmake

cmake_minimum_required(VERSION 3.25)

# Named reasons for what is most likely to creep in.
set(forbidden_patterns
  "__cxa_throw|__cxa_begin_catch|__cxa_allocate_exception|__gxx_personality|_Unwind_" "exceptions"
  "__cxa_guard_" "a thread-safe static"
  "printf" "printf-style formatting"
  "_ZSt4cout|_ZSt4cerr|basic_ostream|basic_istream|ios_base|basic_ios" "iostream"
  "_Hashtable|_Prime_rehash_policy|unordered_map" "std::unordered_map"
  "__udivdi3|__divdi3|__umoddi3|__moddi3" "a 64-bit division"
  "filesystem" "std::filesystem")
if(NOT NAME)
  set(NAME "compiler core")
endif()
set(allocation_pattern "^_Zn[wa]|^_Zd[la]")

# The symbols that the objects listed in `list_file` define.
function(defined_symbols list_file result)
  file(STRINGS "${list_file}" objects)
  set(defined)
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
  set(${result} "${defined}" PARENT_SCOPE)
endfunction()

defined_symbols("${CORE_OBJECTS}" core_symbols)
defined_symbols("${RUNTIME_OBJECTS}" runtime_symbols)
set(defined ${core_symbols} ${runtime_symbols})

file(STRINGS "${CORE_OBJECTS}" objects)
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
    if(NO_ALLOCATION AND symbol MATCHES "${allocation_pattern}")
      list(APPEND problems "${name} needs ${symbol}: allocation")
      continue()
    endif()
    if(symbol IN_LIST defined)
      continue()
    endif()
    set(reason "the DOS runtime does not define it")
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
  message(FATAL_ERROR "The ${NAME} is not freestanding:\n  ${text}")
endif()
list(LENGTH objects count)
string(SUBSTRING "${NAME}" 0 1 initial)
string(TOUPPER "${initial}" initial)
string(REGEX REPLACE "^." "${initial}" title "${NAME}")
message(STATUS "${title}, ${count} objects for DOS (-m16 -Oz): ${text_bytes} bytes of code "
               "(.text), ${data_bytes} bytes of data (.rodata, .data, .bss)")
file(WRITE "${STAMP}" "text ${text_bytes}\ndata ${data_bytes}\n")
