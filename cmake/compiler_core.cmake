# The compiler core: the sources that every front end of the compiler shares
# (the host's kvr, and the DOS program), which may use nothing of a hosted
# platform. Each folder's CMakeLists.txt names its core sources with
# kvr_core_sources(); kvr_check_freestanding() then compiles all of them as
# the DOS build does and checks what they need (cmake/check_freestanding.cmake).

function(kvr_core_sources)
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    set_property(GLOBAL APPEND PROPERTY KVR_CORE_SOURCES "${source}")
  endforeach()
endfunction()

# The flags of the DOS build: 32-bit code for real mode on a 386, no hosted
# library, no exceptions, no thread-safe statics, smallest code.
set(KVR_DOS_CXX_FLAGS
    -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables
    -ffunction-sections -fdata-sections -Oz -Wall -Wextra -Werror)

function(kvr_check_freestanding)
  find_program(KVR_CLANGXX clang++)
  if(NOT KVR_CLANGXX)
    message(STATUS "clang++ not found: the compiler core's freestanding check is skipped")
    return()
  endif()
  find_program(KVR_NM nm REQUIRED)
  find_program(KVR_SIZE size REQUIRED)
  get_property(sources GLOBAL PROPERTY KVR_CORE_SOURCES)
  set(folder ${CMAKE_BINARY_DIR}/freestanding)
  set(objects)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative MATCHES "^\\.\\./")
      file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${source})
    endif()
    string(REPLACE "/" "_" name "${relative}")
    set(object ${folder}/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${KVR_CLANGXX} ${KVR_DOS_CXX_FLAGS} -I${CMAKE_SOURCE_DIR} -MD -MF ${object}.d
              -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${relative} as the DOS build does"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  list(JOIN objects "\n" object_lines)
  file(WRITE ${folder}/objects.txt "${object_lines}\n")
  add_custom_command(
    OUTPUT ${folder}/checked.txt
    COMMAND ${CMAKE_COMMAND} -DOBJECT_LIST=${folder}/objects.txt -DNM=${KVR_NM}
            -DSIZE=${KVR_SIZE} -DSTAMP=${folder}/checked.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/check_freestanding.cmake
    DEPENDS ${objects} ${CMAKE_SOURCE_DIR}/cmake/check_freestanding.cmake
    COMMENT "Checking that the compiler core is freestanding"
    VERBATIM)
  add_custom_target(kvr_freestanding_check ALL DEPENDS ${folder}/checked.txt)
  add_dependencies(kvr_freestanding_check kvr_loader_bin)
endfunction()

# The layers: every include of a product folder must be one that the map in
# README.md allows (cmake/check_layers.cmake). Every library of the tree
# waits for the check, so a wrong include fails the build before it compiles.
function(kvr_check_layers)
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/source/*.h ${CMAKE_SOURCE_DIR}/source/*.cpp
       ${CMAKE_SOURCE_DIR}/language/*.h ${CMAKE_SOURCE_DIR}/language/*.cpp
       ${CMAKE_SOURCE_DIR}/image/*.h ${CMAKE_SOURCE_DIR}/image/*.cpp
       ${CMAKE_SOURCE_DIR}/preview/*.h ${CMAKE_SOURCE_DIR}/preview/*.cpp
       ${CMAKE_SOURCE_DIR}/compiler/*.h ${CMAKE_SOURCE_DIR}/compiler/*.cpp
       ${CMAKE_SOURCE_DIR}/installer/*.h ${CMAKE_SOURCE_DIR}/installer/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/layers_checked.txt)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the includes against the map in README.md"
    VERBATIM)
  add_custom_target(kvr_layers DEPENDS ${stamp})
endfunction()
