/*
 * Tests the file lookup against real entries in a temporary folder, with relative, absolute and
 * non-ASCII paths, and with names that must be refused.
 */
#include "platform/win_program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

TEST(WinProgramFiles, AFileIsFoundAndAFolderOrANameNotThereIsNot) {
  ScopedTempDir dir;
  std::ofstream("PKZIP.EXE") << "MZ";
  // A folder named like a program shows that the directory attribute decides, not the extension.
  std::filesystem::create_directory("PKUNZIP.EXE");
  std::filesystem::create_directory("BIN");
  std::ofstream(std::filesystem::path(L"BIN\\Pk\u00fc.EXE")) << "MZ";  // asked for in UTF-8
  WinProgramFiles files;
  const std::string here = std::filesystem::current_path().string();
  EXPECT_TRUE(files.isFile("PKZIP.EXE"));
  EXPECT_TRUE(files.isFile("pkzip.exe"));  // the file system's own rule of case
  EXPECT_TRUE(files.isFile(here + "\\PKZIP.EXE"));
  EXPECT_FALSE(files.isFile("PKUNZIP.EXE"));
  EXPECT_FALSE(files.isFile("BIN"));
  EXPECT_FALSE(files.isFile("MISSING.EXE"));
  EXPECT_FALSE(files.isFile("NOFOLDER\\PKZIP.EXE"));
  EXPECT_FALSE(files.isFile(""));
  // The bytes C3 BC are the UTF-8 form of U+00FC, the letter in the wide name created above.
  EXPECT_TRUE(files.isFile("BIN\\Pk\xc3\xbc.EXE"));
}

}  // namespace
}  // namespace archset
