# The compiler core: the sources that every front end of the compiler shares
# (the host's kvr, and a DOS program), which may use nothing of a hosted
# platform. Each folder's CMakeLists.txt names its core sources with
# kvr_core_sources(); kvr_check_freestanding() then compiles all of them as
# the DOS programs are compiled and checks what they need
# (cmake/check_freestanding.cmake).

function(kvr_core_sources)
  kvr_add_sources_to(KVR_CORE_SOURCES ${ARGN})
endfunction()

# Appends sources of the calling folder to a global list of sources.
function(kvr_add_sources_to property)
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    set_property(GLOBAL APPEND PROPERTY ${property} "${source}")
  endforeach()
endfunction()

# The driver core (driver/): freestanding too, and without allocation, since
# the resident driver runs it from its interrupt handlers. Its folder names
# its sources with kvr_driver_core_sources().
function(kvr_driver_core_sources)
  kvr_add_sources_to(KVR_DRIVER_CORE_SOURCES ${ARGN})
endfunction()

# Compiles the cores with the DOS toolchain (dos/dos_program.cmake), into the
# objects a DOS program links, and checks them against the DOS runtime: the
# build fails when a core needs anything else.
function(kvr_check_freestanding)
  if(NOT KVR_DOS_PROGRAMS)
    message(STATUS "The freestanding check of the cores needs the DOS toolchain: skipped")
    return()
  endif()
  find_program(KVR_NM nm REQUIRED)
  find_program(KVR_SIZE size REQUIRED)
  kvr_check_one_core(KVR_CORE_SOURCES kvr_freestanding_check freestanding "compiler core" OFF)
  kvr_check_one_core(KVR_DRIVER_CORE_SOURCES kvr_driver_freestanding_check
                     driver_freestanding "driver core" ON)
endfunction()

# One core: its sources in the global property `property`, checked by the
# target `target` in the build folder's `folder`.
function(kvr_check_one_core property target folder name no_allocation)
  get_property(sources GLOBAL PROPERTY ${property})
  kvr_dos_objects(core SOURCES ${sources} OWNER ${target})
  get_property(runtime GLOBAL PROPERTY KVR_DOS_RUNTIME_OBJECTS)
  set(folder ${CMAKE_BINARY_DIR}/${folder})
  list(JOIN core "\n" core_lines)
  list(JOIN runtime "\n" runtime_lines)
  file(WRITE ${folder}/core_objects.txt "${core_lines}\n")
  file(WRITE ${folder}/runtime_objects.txt "${runtime_lines}\n")
  add_custom_command(
    OUTPUT ${folder}/checked.txt
    COMMAND ${CMAKE_COMMAND} -DCORE_OBJECTS=${folder}/core_objects.txt
            -DRUNTIME_OBJECTS=${folder}/runtime_objects.txt -DNM=${KVR_NM} -DSIZE=${KVR_SIZE}
            -DSTAMP=${folder}/checked.txt -DNAME=${name} -DNO_ALLOCATION=${no_allocation}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_freestanding.cmake
    DEPENDS ${core} ${runtime} ${CMAKE_SOURCE_DIR}/cmake/check_freestanding.cmake
    COMMENT "Checking that the ${name} is freestanding"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${folder}/checked.txt)
  add_dependencies(${target} kvr_dos_runtime kvr_loader_bin ${core_owners})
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
       ${CMAKE_SOURCE_DIR}/driver/*.h ${CMAKE_SOURCE_DIR}/driver/*.cpp
       ${CMAKE_SOURCE_DIR}/compiler/*.h ${CMAKE_SOURCE_DIR}/compiler/*.cpp
       ${CMAKE_SOURCE_DIR}/lsp/*.h ${CMAKE_SOURCE_DIR}/lsp/*.cpp
       ${CMAKE_SOURCE_DIR}/programs/*.h ${CMAKE_SOURCE_DIR}/programs/*.cpp
       ${CMAKE_SOURCE_DIR}/editors/*.h ${CMAKE_SOURCE_DIR}/editors/*.cpp
       ${CMAKE_SOURCE_DIR}/dos/*.h ${CMAKE_SOURCE_DIR}/dos/*.cpp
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
