# The ZIP format on zlib, host-neutral: the archive reader and writer, entry
# names and the files they read and write, and the deflate and read-back of
# a large file in blocks on a pool of workers. The archivers are built on it.
set(ZIP_SOURCES
  zip/block_check.cc
  zip/block_deflate.cc
  zip/dos_time.cc
  zip/entries_check.cc
  zip/entry_name.cc
  zip/worker_count.cc
  zip/zip_format.cc
  zip/zip_reader.cc
  zip/zip_writer.cc)
set(ZIP_TEST_SOURCES
  zip/block_check_test.cc
  zip/block_deflate_test.cc
  zip/dos_time_test.cc
  zip/entries_check_test.cc
  zip/entry_name_test.cc
  zip/ordered_pool_test.cc
  zip/worker_count_test.cc
  zip/zip_format_test.cc
  zip/zip_reader_test.cc
  zip/zip_writer_test.cc)
# libFuzzer targets: foo_fuzz.cc, with its corpus in fuzz/corpus/foo.
set(ZIP_FUZZ_SOURCES
  zip/block_check_fuzz.cc)
# Benchmarks that print their figures (built with the tests).
set(ZIP_BENCH_SOURCES
  bench/block_deflate_bench.cc)
set(ZIP_ALL_SOURCES ${ZIP_SOURCES} ${ZIP_TEST_SOURCES} ${ZIP_FUZZ_SOURCES} ${ZIP_BENCH_SOURCES})
