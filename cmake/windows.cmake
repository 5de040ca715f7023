# The Windows build (included by CMakeLists.txt when WIN32): archset.exe,
# linked statically, and the unit tests of every host-neutral folder and of
# the Windows host code, one test program per folder. Cross-compiled, the
# tests run under wine when it is installed.

target_link_options(archset PRIVATE -static)
set_target_properties(archset PROPERTIES OUTPUT_NAME archset)

# Before the archivers, whose folder registers a test of its own.
enable_testing()

# The end-to-end tests, the archivers' among them, run on Python on this
# machine, which drives wine in a pseudo-terminal (pexpect, pyte).
include(${CMAKE_SOURCE_DIR}/cmake/python_test_modules.cmake)
if(ARCHSET_TESTS)
  find_program(ARCHSET_HOST_PYTHON NAMES python3 NO_CMAKE_FIND_ROOT_PATH
    VALIDATOR archset_python_with_test_modules)
  if(NOT ARCHSET_HOST_PYTHON)
    message(WARNING "No python3 with pexpect and pyte: the end-to-end tests under wine will fail")
    set(ARCHSET_HOST_PYTHON python3)
  endif()
endif()

# PKZIP.EXE and PKUNZIP.EXE: the end-to-end tests back up and restore
# through them.
add_subdirectory(archivers)

# What a Windows machine needs, in one zip (build-win/archset-windows.zip):
# archset.exe, PKZIP.EXE and PKUNZIP.EXE, stripped; README.TXT, the
# sysop's guide, with the table of the source file numbers that a fatal
# report's address names; archset-nightly.cmd; and COPYRIGHT.TXT, the
# project's copyright and the licences of what the programs link. The
# texts have CR LF line ends.
set(ARCHSET_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/archset-windows.zip)
set(stage ${CMAKE_BINARY_DIR}/archset-windows)
file(MAKE_DIRECTORY ${stage})
string(REPLACE ";" "," ARCHSET_SOURCE_NAMES "${ARCHSET_SOURCES};driver/archset.cc")
set(text_for_windows ${CMAKE_SOURCE_DIR}/cmake/text_for_windows.cmake)
add_custom_command(OUTPUT ${ARCHSET_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ARCHSET_WINDOWS_ZIP}
  COMMAND ${CMAKE_STRIP} -o ${stage}/archset.exe $<TARGET_FILE:archset>
  COMMAND ${CMAKE_STRIP} -o ${stage}/PKZIP.EXE $<TARGET_FILE:pkzip>
  COMMAND ${CMAKE_STRIP} -o ${stage}/PKUNZIP.EXE $<TARGET_FILE:pkunzip>
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/doc/README.TXT
    -DOUTPUT=${stage}/README.TXT -DSOURCES=${ARCHSET_SOURCE_NAMES} -P ${text_for_windows}
  COMMAND ${CMAKE_COMMAND}
    -DINPUT=${CMAKE_SOURCE_DIR}/doc/debian/copyright,${CMAKE_SOURCE_DIR}/doc/windows-licences.txt
    -DOUTPUT=${stage}/COPYRIGHT.TXT -P ${text_for_windows}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/nightly/archset-nightly.cmd
    ${stage}/archset-nightly.cmd
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHSET_WINDOWS_ZIP} --format=zip
    archset.exe PKZIP.EXE PKUNZIP.EXE README.TXT archset-nightly.cmd COPYRIGHT.TXT
  WORKING_DIRECTORY ${stage}
  DEPENDS archset pkzip pkunzip doc/README.TXT doc/debian/copyright doc/windows-licences.txt
    nightly/archset-nightly.cmd
    cmake/text_for_windows.cmake cmake/file_number.cmake
  COMMENT "The Windows release in one zip" VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${ARCHSET_WINDOWS_ZIP})

if(NOT ARCHSET_TESTS)
  return()
endif()

add_test(NAME win.release_zip
  COMMAND ${ARCHSET_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/archivers/test_windows_release.py)
set_tests_properties(win.release_zip PROPERTIES
  ENVIRONMENT "ARCHSET_WINDOWS_ZIP=${ARCHSET_WINDOWS_ZIP};ARCHSET_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ARCHSET_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(ARCHSET_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ARCHSET_WINE})
  endif()
endif()

# Debian ships GoogleTest as sources for other compilers (libgtest-dev);
# built here with the cross compiler, with its own warnings its own affair.
set(ARCHSET_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ARCHSET_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

# The tests of each folder that need no POSIX host to make their faults.
set(WIN_UNIT_TESTS_lifecycle
  lifecycle/error_code_test.cc
  lifecycle/file_failure_test.cc)
set(WIN_UNIT_TESTS_console
  console/console_key_map_test.cc
  console/console_test.cc
  console/field_entry_test.cc
  console/field_parser_test.cc
  console/key_decoder_test.cc
  console/keyboard_test.cc
  console/line_editor_test.cc
  console/screen_test.cc
  console/terminal_input_test.cc
  console/terminal_display_test.cc)
set(WIN_UNIT_TESTS_config
  config/config_editor_test.cc
  config/config_name_test.cc
  config/config_reader_test.cc)
set(WIN_UNIT_TESTS_archive
  archive/command_line_builder_test.cc
  archive/command_runner_test.cc
  archive/comspec_test.cc
  archive/program_search_test.cc)
set(WIN_UNIT_TESTS_driver
  driver/fatal_report_test.cc
  driver/jobs_test.cc
  driver/option_test.cc
  driver/program_test.cc)
set(WIN_UNIT_TESTS_platform
  platform/cp437_test.cc
  platform/dos_case_test.cc
  platform/dos_pattern_test.cc
  ${WIN_TEST_SOURCES})

foreach(folder lifecycle console config archive driver platform)
  add_executable(${folder}_tests ${WIN_UNIT_TESTS_${folder}})
  target_link_libraries(${folder}_tests PRIVATE archset_lib gtest gmock gtest_main)
  target_link_options(${folder}_tests PRIVATE -static)
  add_test(NAME win.${folder} COMMAND ${folder}_tests)
endforeach()

foreach(src IN LISTS WIN_PROBE_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE archset_lib)
  target_link_options(${name} PRIVATE -static)
endforeach()

# The end-to-end tests of archset.exe, with wine's cmd.exe as COMSPEC.
foreach(script IN LISTS WIN_E2E_TESTS)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND ${ARCHSET_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/${script})
  set_tests_properties(e2e.${name} PROPERTIES
    ENVIRONMENT "ARCHSET_WIN_BINARY_DIR=${CMAKE_BINARY_DIR};ARCHSET_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endforeach()
