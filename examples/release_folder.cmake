# Fills a release folder: KVR.EXE, INSTALL.EXE, the resident driver TALVORIN.COM, the menu
# programs M_<alias>.COM and the files that other makers supply, and KVR.IMG, a 1.44 MB
# floppy image holding exactly those files, for emulators and for writing a real disk. Run with `cmake -P`,
# given
#   MENU_FOLDER     the folder holding the compiled M_<alias>.COM
#   ALIASES         the aliases, separated by commas
#   OUTSIDE_FOLDER  the folder holding the outside files; when empty, the
#                   environment variable KVR_OUTSIDE_FILES names it
#   RELEASE_FOLDER  the folder to fill; whatever it held before is removed
#   PROGRAMS        optional: the DOS programs that the build made (KVR.EXE,
#                   INSTALL.EXE, TALVORIN.COM), separated by commas; a
#                   TALVORIN.COM in the outside folder takes the built one's
#                   place
#   IMAGE_TOOL      make_release_image, built with the installer, which makes
#                   the image with the installer's own FAT code
# A missing file, or files too large for the floppy, are named and fail the run
# before the release folder is touched, so a failed run never leaves a
# half-made release behind.

cmake_minimum_required(VERSION 3.25)

set(outside_files DOZEZOR.COM PE.PRO PE.HLP PLAIN.COM V_KVRIBM.BIN V_KVRHGC.BIN)
# Built here, unless the outside folder holds another.
set(replaceable_programs TALVORIN.COM)

foreach(parameter MENU_FOLDER ALIASES RELEASE_FOLDER IMAGE_TOOL)
  if(NOT DEFINED ${parameter} OR "${${parameter}}" STREQUAL "")
    message(FATAL_ERROR "release_folder.cmake needs -D${parameter}=...")
  endif()
endforeach()

if("${OUTSIDE_FOLDER}" STREQUAL "")
  set(OUTSIDE_FOLDER "$ENV{KVR_OUTSIDE_FILES}")
endif()

set(missing)
if("${OUTSIDE_FOLDER}" STREQUAL "")
  set(where "no folder was named: set the cache variable KVR_OUTSIDE_FILES \
(cmake -DKVR_OUTSIDE_FILES=FOLDER) or the environment variable KVR_OUTSIDE_FILES")
  set(missing ${outside_files})
else()
  set(where "in ${OUTSIDE_FOLDER}")
  foreach(name IN LISTS outside_files)
    if(NOT EXISTS "${OUTSIDE_FOLDER}/${name}" OR IS_DIRECTORY "${OUTSIDE_FOLDER}/${name}")
      list(APPEND missing ${name})
    endif()
  endforeach()
endif()

string(REPLACE "," ";" aliases "${ALIASES}")
set(menu_programs)
foreach(alias IN LISTS aliases)
  set(program "${MENU_FOLDER}/M_${alias}.COM")
  if(NOT EXISTS "${program}")
    message(SEND_ERROR "Missing menu program: ${program}")
    set(menu_failed TRUE)
  endif()
  list(APPEND menu_programs "${program}")
endforeach()

string(REPLACE "," ";" built_programs "${PROGRAMS}")
set(programs)
foreach(program IN LISTS built_programs)
  get_filename_component(name "${program}" NAME)
  if(name IN_LIST replaceable_programs AND NOT "${OUTSIDE_FOLDER}" STREQUAL ""
     AND EXISTS "${OUTSIDE_FOLDER}/${name}" AND NOT IS_DIRECTORY "${OUTSIDE_FOLDER}/${name}")
    set(program "${OUTSIDE_FOLDER}/${name}")
  endif()
  list(APPEND programs "${program}")
endforeach()
foreach(program IN LISTS programs)
  if(NOT EXISTS "${program}")
    message(SEND_ERROR "Missing DOS program: ${program} (the build makes it when clang, lld and \
the 32-bit C++ headers of g++-multilib are installed; see scripts/install-deps.sh)")
    set(menu_failed TRUE)
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " missing_lines)
  message(SEND_ERROR "Missing outside files, ${where}:\n  ${missing_lines}")
endif()
if(missing OR menu_failed)
  message(FATAL_ERROR "The release folder was not made.")
endif()

set(release_files ${programs} ${menu_programs})
foreach(name IN LISTS outside_files)
  list(APPEND release_files "${OUTSIDE_FOLDER}/${name}")
endforeach()

# The image is made beside the folder first; a fixed serial number keeps it the
# same from one build to the next.
set(image_part "${RELEASE_FOLDER}.KVR.IMG.part")
file(REMOVE "${image_part}")
execute_process(
  COMMAND "${IMAGE_TOOL}" "${image_part}" "KVR RELEASE" 4B565231 ${release_files}
  RESULT_VARIABLE image_status ERROR_VARIABLE image_errors OUTPUT_QUIET)
if(NOT image_status EQUAL 0)
  file(REMOVE "${image_part}")
  message(FATAL_ERROR "KVR.IMG, the 1.44 MB floppy image of the release files, was not made:\n\
${image_errors}The release folder was not made.")
endif()

file(REMOVE_RECURSE "${RELEASE_FOLDER}")
file(MAKE_DIRECTORY "${RELEASE_FOLDER}")
file(COPY ${programs} ${menu_programs} DESTINATION "${RELEASE_FOLDER}")
foreach(name IN LISTS outside_files)
  file(COPY "${OUTSIDE_FOLDER}/${name}" DESTINATION "${RELEASE_FOLDER}")
endforeach()
file(RENAME "${image_part}" "${RELEASE_FOLDER}/KVR.IMG")
list(LENGTH menu_programs menu_count)
list(LENGTH programs program_count)
message(STATUS "Release folder ${RELEASE_FOLDER}: ${program_count} DOS programs, ${menu_count} menu \
programs, the outside files and KVR.IMG, a floppy image of them")
