# Fills a release folder: INSTALL.EXE, the menu programs M_<alias>.COM and the
# files that other makers supply, and KVR.IMG, a 1.44 MB floppy image holding exactly
# those files, for emulators and for writing a real disk. Run with `cmake -P`,
# given
#   MENU_FOLDER     the folder holding the compiled M_<alias>.COM
#   ALIASES         the aliases, separated by commas
#   OUTSIDE_FOLDER  the folder holding the outside files; when empty, the
#                   environment variable KVR_OUTSIDE_FILES names it
#   RELEASE_FOLDER  the folder to fill; whatever it held before is removed
#   PROGRAMS        optional: the DOS programs that the build made (INSTALL.EXE),
#                   separated by commas
# A missing file, or files too large for the floppy, are named and fail the run
# before the release folder is touched, so a failed run never leaves a
# half-made release behind. mtools (Debian package mtools) makes the image.

set(outside_files TALVORIN.COM DOZEZOR.COM PE.PRO PE.HLP PLAIN.COM V_KVRIBM.BIN V_KVRHGC.BIN)

foreach(parameter MENU_FOLDER ALIASES RELEASE_FOLDER)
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

string(REPLACE "," ";" programs "${PROGRAMS}")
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

# The image is made beside the folder first. mtools runs without the user's
# configuration and writes plain 8.3 names; a fixed serial number keeps the
# image the same from one build to the next.
find_program(KVR_MFORMAT mformat)
find_program(KVR_MCOPY mcopy)
if(NOT KVR_MFORMAT OR NOT KVR_MCOPY)
  message(FATAL_ERROR "mtools (Debian package mtools) is needed to make KVR.IMG; \
the release folder was not made.")
endif()
set(ENV{HOME} /dev/null)
set(ENV{MTOOLSRC} /dev/null)
set(ENV{LC_ALL} C)
set(ENV{MTOOLS_NO_VFAT} 1)
set(ENV{MTOOLS_LOWER_CASE} 0)
set(image_part "${RELEASE_FOLDER}.KVR.IMG.part")
file(REMOVE "${image_part}")
execute_process(
  COMMAND "${KVR_MFORMAT}" -C -i "${image_part}" -f 1440 -v "KVR RELEASE" -N 4B565231 ::
  RESULT_VARIABLE format_status ERROR_VARIABLE format_errors OUTPUT_QUIET)
if(format_status EQUAL 0 AND format_errors STREQUAL "")
  execute_process(
    COMMAND "${KVR_MCOPY}" -i "${image_part}" -m ${release_files} ::
    RESULT_VARIABLE copy_status ERROR_VARIABLE copy_errors OUTPUT_QUIET)
endif()
if(NOT format_status EQUAL 0 OR NOT format_errors STREQUAL ""
   OR NOT copy_status EQUAL 0 OR NOT copy_errors STREQUAL "")
  file(REMOVE "${image_part}")
  message(FATAL_ERROR "KVR.IMG, the 1.44 MB floppy image of the release files, was not made:\n\
${format_errors}${copy_errors}The release folder was not made.")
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
