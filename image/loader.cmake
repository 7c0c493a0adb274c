# The menu loader: assembled from loader.asm at build time and embedded in
# kvr_image, so the bytes that kvr writes can never drift from their source.
#
# This file serves twice. Included from image/CMakeLists.txt, it defines the
# build steps and the loader's tests. Run by the build with `cmake -P`, it
# checks the assembled size and writes the C++ source that embeds the bytes.

if(CMAKE_SCRIPT_MODE_FILE)
  # Arguments: LOADER_BIN, LOADER_CPP, LOADER_LENGTH (decimal).
  file(SIZE "${LOADER_BIN}" size)
  if(NOT size EQUAL LOADER_LENGTH)
    file(REMOVE "${LOADER_BIN}" "${LOADER_CPP}")
    message(FATAL_ERROR
      "loader.asm assembled to ${size} bytes; a menu program needs exactly ${LOADER_LENGTH}")
  endif()
  file(READ "${LOADER_BIN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  string(REGEX REPLACE "((0x.., ){16})" "\\1\n    " bytes "${bytes}")
  file(WRITE "${LOADER_CPP}"
    "// Generated from image/loader.asm by image/loader.cmake.\n"
    "#include <array>\n\n"
    "#include \"image/loader.h\"\n\n"
    "namespace kvr {\n\n"
    "namespace {\n\n"
    "constexpr std::array<std::uint8_t, ${LOADER_LENGTH}> assembled_loader = {\n"
    "    ${bytes}};\n\n"
    "static_assert(assembled_loader.size() == loader_length);\n\n"
    "}  // namespace\n\n"
    "std::span<const std::uint8_t, loader_length> loader_bytes() { return assembled_loader; }\n\n"
    "}  // namespace kvr\n")
  return()
endif()

find_program(KVR_NASM nasm REQUIRED)

set(kvr_loader_length 1392)
set(kvr_loader_bin ${CMAKE_CURRENT_BINARY_DIR}/loader.bin)
set(kvr_loader_cpp ${CMAKE_CURRENT_BINARY_DIR}/loader_bytes.cpp)

add_custom_command(
  OUTPUT ${kvr_loader_bin} ${kvr_loader_cpp}
  COMMAND ${KVR_NASM} -f bin -DPROGRAM_VERSION=${PROJECT_VERSION}
          -o ${kvr_loader_bin} ${CMAKE_CURRENT_SOURCE_DIR}/loader.asm
  COMMAND ${CMAKE_COMMAND} -DLOADER_BIN=${kvr_loader_bin} -DLOADER_CPP=${kvr_loader_cpp}
          -DLOADER_LENGTH=${kvr_loader_length} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/loader.asm ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Assembling the menu loader"
  VERBATIM)

# The rule that generates a source belongs to a target in the same directory,
# so the embedding is an object library whose objects go into kvr_image. Both
# targets that use the rule's outputs are ordered, so that it never runs twice
# at once. The embedded bytes are part of the compiler core.
add_custom_target(kvr_loader_bin DEPENDS ${kvr_loader_bin} ${kvr_loader_cpp})
add_library(kvr_loader OBJECT ${kvr_loader_cpp})
add_dependencies(kvr_loader kvr_loader_bin)
target_include_directories(kvr_loader PRIVATE ${CMAKE_SOURCE_DIR})
target_sources(kvr_image PRIVATE $<TARGET_OBJECTS:kvr_loader>)
add_dependencies(kvr_image kvr_loader)
kvr_core_sources(${kvr_loader_cpp})

if(NOT KVR_BUILD_TESTS)
  return()
endif()
find_path(KVR_UNICORN_INCLUDE unicorn/unicorn.h REQUIRED)
find_library(KVR_UNICORN_LIBRARY unicorn REQUIRED)

# Tests elsewhere in the tree that run the assembled loader under DOS link
# this and find the file at KVR_LOADER_BIN.
add_library(kvr_loader_file INTERFACE)
target_compile_definitions(kvr_loader_file INTERFACE KVR_LOADER_BIN="${kvr_loader_bin}")
add_dependencies(kvr_loader_file kvr_loader_bin)

# The loader's expectations and the emulated DOS come from tests/support.
add_executable(loader_tests loader_test.cpp)
target_link_libraries(loader_tests PRIVATE kvr_image kvr_loader_test_support kvr_emulated_dos
                      GTest::gtest_main)
gtest_discover_tests(loader_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
