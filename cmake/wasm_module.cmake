# add_wasm_module: builds a WebAssembly module for the browser from C++ with
# clang (--target=wasm32) and wasm-ld alone: no C library, no Emscripten. The
# standard library's headers are the host's (the 32-bit ones, which
# g++-multilib brings); what the code needs at run time comes from the
# module's own runtime (wasm/module_runtime.cpp). wasm-ld refuses any symbol
# nothing defines, so a module that builds needs nothing of a hosted platform.
#
#   add_wasm_module(<target> OUTPUT <file> SOURCES <file>... [RUNTIME <file>...])
#
# RUNTIME sources are compiled without the compiler's knowledge of the C
# library's names, so that memcpy and its kind can be written in C++.
# KVR_WASM_MODULES is ON when the tools are there; otherwise add_wasm_module
# says so once and does nothing.

find_program(KVR_WASM_CXX NAMES clang++ clang++-14)
find_program(KVR_WASM_LINKER NAMES wasm-ld wasm-ld-14)
# Optional: binaryen's optimizer takes a further tenth off the linked module.
find_program(KVR_WASM_OPT NAMES wasm-opt)

set(kvr_wasm_cxx_flags
  --target=wasm32 -std=c++20 -Oz -ffreestanding -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -ffunction-sections -fdata-sections -Wall -Wextra -nostdlibinc
  -isystem ${CMAKE_SOURCE_DIR}/wasm/system -isystem /usr/include/c++/12
  -isystem /usr/include/x86_64-linux-gnu/c++/12/32 -isystem /usr/include
  -I${CMAKE_SOURCE_DIR} -I${CMAKE_BINARY_DIR} -DKVR_WASM -DPROGRAM_VERSION="${PROJECT_VERSION}")
if(KVR_WARNINGS_AS_ERRORS)
  list(APPEND kvr_wasm_cxx_flags -Werror)
endif()

set(KVR_WASM_MODULES OFF)
if(KVR_WASM_CXX AND KVR_WASM_LINKER)
  set(probe ${CMAKE_BINARY_DIR}/wasm_probe.cpp)
  file(WRITE ${probe} "#include <string>\n#include <vector>\nstd::string probe;\n")
  execute_process(COMMAND ${KVR_WASM_CXX} ${kvr_wasm_cxx_flags} -fsyntax-only ${probe}
                  RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
  if(probe_status EQUAL 0)
    set(KVR_WASM_MODULES ON)
  else()
    message(STATUS "The browser module is not built: clang++ --target=wasm32 finds no C++ \
headers (Debian packages clang, lld and g++-multilib)")
  endif()
else()
  message(STATUS "The browser module is not built: it needs clang and wasm-ld (Debian packages \
clang and lld)")
endif()

function(add_wasm_module target)
  if(NOT KVR_WASM_MODULES)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT" "SOURCES;RUNTIME")
  set(objects)
  foreach(source IN LISTS arg_SOURCES arg_RUNTIME)
    get_filename_component(absolute ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${absolute})
    if(relative MATCHES "^\\.\\./")
      file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${absolute})
      set(relative generated/${relative})
    endif()
    set(object ${CMAKE_BINARY_DIR}/wasm_objects/${relative}.o)
    set(extra)
    if(source IN_LIST arg_RUNTIME)
      set(extra -fno-builtin)
    endif()
    get_filename_component(object_folder ${object} DIRECTORY)
    file(MAKE_DIRECTORY ${object_folder})
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${KVR_WASM_CXX} ${kvr_wasm_cxx_flags} ${extra} -MD -MF ${object}.d -MT ${object}
              -c -o ${object} ${absolute}
      DEPENDS ${absolute}
      DEPFILE ${object}.d
      COMMENT "Compiling ${relative} for the browser"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  get_filename_component(output_folder ${arg_OUTPUT} DIRECTORY)
  set(optimize)
  set(linked ${arg_OUTPUT})
  if(KVR_WASM_OPT)
    set(linked ${CMAKE_BINARY_DIR}/wasm_objects/${target}.linked.wasm)
    set(optimize COMMAND ${KVR_WASM_OPT} -Oz --converge ${linked} -o ${arg_OUTPUT})
  endif()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_folder}
    COMMAND ${KVR_WASM_LINKER} --no-entry --gc-sections --strip-all -o ${linked} ${objects}
    ${optimize}
    DEPENDS ${objects}
    COMMENT "Linking ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
