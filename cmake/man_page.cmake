# Makes the installed archset(1) from doc/archset.1: the paragraph between
# the lines ".\" file numbers begin" and ".\" file numbers end", which sends
# a reader of the source tree to tools/where, becomes the table of the
# program's source file numbers, so that an installed user can read a
# report's address without the sources.
#   cmake -DINPUT=<page> -DOUTPUT=<page> -DSOURCES=<a.cc,b.cc,...> -P man_page.cmake
# The number of a file is CRC-16/XMODEM of its base name, as the report
# computes it (fileId in lifecycle/run_end.cc).
cmake_minimum_required(VERSION 3.25)

function(file_number name out)
  string(HEX "${name}" hex)
  string(LENGTH "${hex}" length)
  set(crc 0)
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR crc "${crc} ^ (0x${byte} << 8)")
    foreach(bit RANGE 7)
      math(EXPR top "${crc} & 0x8000")
      if(top)
        math(EXPR crc "((${crc} << 1) ^ 0x1021) & 0xFFFF")
      else()
        math(EXPR crc "(${crc} << 1) & 0xFFFF")
      endif()
    endforeach()
    math(EXPR at "${at} + 2")
  endwhile()
  math(EXPR crc "${crc}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${crc}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  string(LENGTH "${digits}" width)
  while(width LESS 4)
    string(PREPEND digits "0")
    math(EXPR width "${width} + 1")
  endwhile()
  set(${out} "${digits}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" SOURCES "${SOURCES}")
set(rows "")
foreach(source IN LISTS SOURCES)
  get_filename_component(name "${source}" NAME)
  file_number("${name}" number)
  list(APPEND rows "${number}  ${source}")
endforeach()
list(SORT rows)
list(JOIN rows "\n" table)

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
