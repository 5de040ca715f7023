# Makes a text file for Windows from one of the tree's: CR LF line ends,
# and a line holding only @FILE_NUMBERS@ replaced by the table of the
# program's source file numbers (as archset(1) has it), so that a user of
# the Windows release can read a fatal report's address without the sources.
# INPUT may name several texts, joined in that order.
#   cmake -DINPUT=<text>[,<text>...] -DOUTPUT=<text> [-DSOURCES=<a.cc,b.cc,...>] -P text_for_windows.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/file_number.cmake)

string(REPLACE "," ";" inputs "${INPUT}")
set(text "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  string(APPEND text "${part}")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
if(DEFINED SOURCES)
  string(REPLACE "," ";" SOURCES "${SOURCES}")
  file_number_table("${SOURCES}" "  " table)
  string(FIND "${text}" "\n@FILE_NUMBERS@\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT}: no line @FILE_NUMBERS@")
  endif()
  string(REPLACE "\n@FILE_NUMBERS@\n" "\n${table}\n" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
