# Makes the installed archset(1) from doc/archset.1: the paragraph between
# the lines ".\" file numbers begin" and ".\" file numbers end", which sends
# a reader of the source tree to tools/where, becomes the table of the
# program's source file numbers, so that an installed user can read a
# report's address without the sources.
#   cmake -DINPUT=<page> -DOUTPUT=<page> -DSOURCES=<a.cc,b.cc,...> -P man_page.cmake
# The number of a file is CRC-16/XMODEM of its base name, as the report
# computes it (fileId in lifecycle/run_end.cc).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/file_number.cmake)

string(REPLACE "," ";" SOURCES "${SOURCES}")
file_number_table("${SOURCES}" "" table)

file(READ "${INPUT}" page)
set(begin ".\\\" file numbers begin\n")
set(end ".\\\" file numbers end\n")
string(FIND "${page}" "${begin}" from)
string(FIND "${page}" "${end}" to)
if(from EQUAL -1 OR to LESS from)
  message(FATAL_ERROR "${INPUT}: no paragraph between '${begin}' and '${end}'")
endif()
string(SUBSTRING "${page}" 0 ${from} head)
string(LENGTH "${end}" end_length)
math(EXPR tail_from "${to} + ${end_length}")
string(SUBSTRING "${page}" ${tail_from} -1 tail)
set(paragraph "The first group is the number of one of the program's source files:
.PP
.RS
.nf
${table}
.fi
.RE
.PP
the second is the line of that file, in hexadecimal.
")
file(WRITE "${OUTPUT}.new" "${head}${paragraph}${tail}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
