# add_dos_program: builds a small-model DOS .EXE from C++ and NASM sources
# with clang (-m16 -march=i386), ld.lld and this folder's start file, runtime,
# linker script and EXE writer.
#
#   add_dos_program(<target> NAME <NAME> SOURCES <file>...
#                   [STACK_SIZE <bytes>]
#                   [MEMORY_REPORT_VARIANT <NAME2>]
#                   [OLD_PROCESSOR_VARIANT <NAME3>])
#
# writes <NAME>.EXE into the current binary folder and says, at build time,
# how large its code is and how far under 64 KB, and how large its heap and
# stack are. The target's property DOS_PROGRAM holds the file's path. The
# variants are the same program linked again: <NAME2>.EXE prints its heap
# and stack use as its last line when it ends (property
# DOS_MEMORY_REPORT_PROGRAM); <NAME3>.EXE takes its start's way for a
# processor older than the 386 on any processor (property
# DOS_OLD_PROCESSOR_PROGRAM).
#
# C++ is compiled with KVR_DOS defined, so that code shared with the host can
# choose what a DOS PC needs (see installer/indivisible_count.h). Every
# program is checked for LOCK prefixes, which DOSBox mishandles, and for
# instructions newer than the 386.
#
# KVR_DOS_PROGRAMS is ON when the tools are there; otherwise add_dos_program
# does nothing.

# Cache variables, so that the functions see them from every folder that calls them.
set(kvr_dos_folder ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

find_program(KVR_DOS_CXX NAMES clang++ clang++-14)
find_program(KVR_DOS_LINKER NAMES ld.lld ld.lld-14)
find_program(KVR_OBJDUMP NAMES objdump)

set(kvr_dos_cxx_flags
  -std=c++20 -m16 -march=i386 -Oz -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -ffunction-sections -fdata-sections -Wall -Wextra
  -I${CMAKE_SOURCE_DIR} -DKVR_DOS -DPROGRAM_VERSION="${PROJECT_VERSION}")
if(KVR_WARNINGS_AS_ERRORS)
  list(APPEND kvr_dos_cxx_flags -Werror)
endif()
set(kvr_dos_cxx_flags ${kvr_dos_cxx_flags} CACHE INTERNAL "")

set(KVR_DOS_PROGRAMS OFF CACHE INTERNAL "")
if(KVR_DOS_CXX AND KVR_DOS_LINKER AND KVR_OBJDUMP AND KVR_NASM)
  # clang finds the standard library's 32-bit headers only with g++-multilib.
  set(probe ${CMAKE_BINARY_DIR}/dos_probe.cpp)
  file(WRITE ${probe} "#include <string>\n#include <vector>\nstd::string probe;\n")
  execute_process(COMMAND ${KVR_DOS_CXX} ${kvr_dos_cxx_flags} -fsyntax-only ${probe}
                  RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
  if(probe_status EQUAL 0)
    set(KVR_DOS_PROGRAMS ON CACHE INTERNAL "")
  else()
    message(STATUS "DOS programs are not built: clang++ -m16 finds no 32-bit C++ headers \
(Debian package g++-multilib)")
  endif()
else()
  message(STATUS "DOS programs are not built: they need clang, lld, nasm and binutils")
endif()

# Compiles sources for DOS into objects under the binary folder, once per
# source however many programs use it; sets <out> to the objects and
# <out>_owners to the targets of other folders whose rules make some of them,
# which a target using them must depend on. OWNER names the target that will
# use the rules made here.
function(kvr_dos_objects out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VARIANT;OWNER" "SOURCES;NASM_DEFINITIONS")
  set(objects)
  set(owners)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(absolute ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${absolute})
    set(object ${CMAKE_BINARY_DIR}/dos_objects/${relative}${arg_VARIANT}.o)
    list(APPEND objects ${object})
    string(MD5 object_key ${object})
    get_property(owner GLOBAL PROPERTY KVR_DOS_OBJECT_OWNER_${object_key})
    if(owner)
      if(NOT owner STREQUAL arg_OWNER)
        list(APPEND owners ${owner})
      endif()
      continue()
    endif()
    set_property(GLOBAL PROPERTY KVR_DOS_OBJECT_OWNER_${object_key} ${arg_OWNER})
    get_filename_component(object_folder ${object} DIRECTORY)
    file(MAKE_DIRECTORY ${object_folder})
    if(absolute MATCHES "\\.asm$")
      add_custom_command(
        OUTPUT ${object}
        COMMAND ${KVR_NASM} -f elf32 ${arg_NASM_DEFINITIONS} -o ${object} ${absolute}
        DEPENDS ${absolute}
        COMMENT "Assembling ${relative} for DOS"
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT ${object}
        COMMAND ${KVR_DOS_CXX} ${kvr_dos_cxx_flags} -MD -MF ${object}.d -MT ${object}
                -c -o ${object} ${absolute}
        DEPENDS ${absolute}
        DEPFILE ${object}.d
        COMMENT "Compiling ${relative} for DOS"
        VERBATIM)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES owners)
  set(${out} ${objects} PARENT_SCOPE)
  set(${out}_owners ${owners} PARENT_SCOPE)
endfunction()

# Links one program from objects: the start file first.
function(kvr_dos_link output start objects stack_size)
  set(elf ${output}.elf)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${KVR_DOS_LINKER} -m elf_i386 -T ${kvr_dos_folder}/dos.ld --gc-sections
            --no-check-sections --defsym=__dos_stack_size=${stack_size} -o ${elf} ${start} ${objects}
    COMMAND ${CMAKE_COMMAND} -DELF=${elf} -DOBJDUMP=${KVR_OBJDUMP}
            -P ${kvr_dos_folder}/check_code.cmake
    COMMAND $<TARGET_FILE:make_exe> ${elf} ${output}
    DEPENDS ${start} ${objects} ${kvr_dos_folder}/dos.ld ${kvr_dos_folder}/check_code.cmake
            make_exe
    COMMENT "Linking ${output}"
    VERBATIM)
endfunction()

function(add_dos_program target)
  if(NOT KVR_DOS_PROGRAMS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
                        "NAME;STACK_SIZE;MEMORY_REPORT_VARIANT;OLD_PROCESSOR_VARIANT" "SOURCES")
  if(NOT arg_STACK_SIZE)
    set(arg_STACK_SIZE 8192)
  endif()
  kvr_dos_objects(objects SOURCES ${arg_SOURCES} OWNER ${target})
  get_property(runtime GLOBAL PROPERTY KVR_DOS_RUNTIME_OBJECTS)
  list(APPEND objects ${runtime})
  get_property(start GLOBAL PROPERTY KVR_DOS_START_OBJECT)

  set(program ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}.EXE)
  kvr_dos_link(${program} ${start} "${objects}" ${arg_STACK_SIZE})
  set(outputs ${program})
  if(arg_MEMORY_REPORT_VARIANT)
    get_property(report GLOBAL PROPERTY KVR_DOS_MEMORY_REPORT_OBJECT)
    set(variant ${CMAKE_CURRENT_BINARY_DIR}/${arg_MEMORY_REPORT_VARIANT}.EXE)
    kvr_dos_link(${variant} ${start} "${objects};${report}" ${arg_STACK_SIZE})
    list(APPEND outputs ${variant})
  endif()
  if(arg_OLD_PROCESSOR_VARIANT)
    get_property(old_start GLOBAL PROPERTY KVR_DOS_OLD_PROCESSOR_START_OBJECT)
    set(old ${CMAKE_CURRENT_BINARY_DIR}/${arg_OLD_PROCESSOR_VARIANT}.EXE)
    kvr_dos_link(${old} ${old_start} "${objects}" ${arg_STACK_SIZE})
    list(APPEND outputs ${old})
  endif()
  # One target holds every program of the call, so that the rules of their shared objects run
  # once.
  add_custom_target(${target} ALL DEPENDS ${outputs})
  add_dependencies(${target} kvr_dos_runtime ${objects_owners})
  set_target_properties(${target} PROPERTIES DOS_PROGRAM ${program})
  if(arg_MEMORY_REPORT_VARIANT)
    set_target_properties(${target} PROPERTIES DOS_MEMORY_REPORT_PROGRAM ${variant})
  endif()
  if(arg_OLD_PROCESSOR_VARIANT)
    set_target_properties(${target} PROPERTIES DOS_OLD_PROCESSOR_PROGRAM ${old})
  endif()
endfunction()
