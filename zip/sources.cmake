# The ZIP format on zlib, host-neutral: the archive reader and writer, entry
# names and the files they read and write. The archivers are built on it.
set(ZIP_SOURCES
  zip/dos_time.cc
  zip/entry_name.cc
  zip/zip_format.cc
  zip/zip_reader.cc
  zip/zip_writer.cc)
set(ZIP_TEST_SOURCES
  zip/dos_time_test.cc
  zip/entry_name_test.cc
  zip/zip_format_test.cc
  zip/zip_reader_test.cc
  zip/zip_writer_test.cc)
set(ZIP_ALL_SOURCES ${ZIP_SOURCES} ${ZIP_TEST_SOURCES})
