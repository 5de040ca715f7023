# The archivers' sources, by kind; the top-level list check reads them.
# They are built on the ZIP library (zip/sources.cmake).
include(${CMAKE_SOURCE_DIR}/zip/sources.cmake)
set(ARCHIVERS_SOURCES
  archivers/archiver_host.cc
  archivers/archiver_run.cc
  archivers/dos_args.cc
  archivers/pkunzip_run.cc
  archivers/pkzip_run.cc)
# What they share with archset.
set(ARCHIVERS_SHARED_SOURCES
  platform/command_log_line.cc
  platform/cp437.cc
  platform/dos_case.cc
  platform/dos_pattern.cc
  platform/replace_question.cc
  platform/shown_name.cc)
# The Windows host and the two programs' entry points.
set(ARCHIVERS_WINDOWS_SOURCES
  archivers/win_command_log.cc
  archivers/win_console.cc
  archivers/win_files.cc
  platform/win_std_streams.cc
  platform/win_text.cc
  platform/win_usable_cores.cc)
set(ARCHIVERS_PROGRAM_SOURCES
  archivers/pkunzip_main.cc
  archivers/pkzip_main.cc)
set(ARCHIVERS_TEST_SOURCES
  archivers/dos_args_test.cc
  archivers/pkunzip_run_test.cc
  archivers/pkzip_run_test.cc
)
set(ARCHIVERS_FUZZ_SOURCES
  archivers/zip_reader_fuzz.cc)
set(ARCHIVERS_E2E_TESTS
  archivers/test_windows_release.py
  archivers/test_wine_archivers.py)
set(ARCHIVERS_ALL_SOURCES
  ${ZIP_ALL_SOURCES} ${ARCHIVERS_SOURCES} ${ARCHIVERS_WINDOWS_SOURCES} ${ARCHIVERS_PROGRAM_SOURCES}
  ${ARCHIVERS_TEST_SOURCES} ${ARCHIVERS_FUZZ_SOURCES} ${ARCHIVERS_E2E_TESTS})
