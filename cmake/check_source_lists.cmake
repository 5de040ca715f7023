# Fails when a .cc file in the source tree is in none of CMakeLists.txt's
# lists, or a listed file is missing.
#   cmake -DSOURCE_DIR=<tree> -DLISTED=<a;b;...> -P check_source_lists.cmake
# Build folders (any folder holding a CMakeCache.txt) and hidden folders are
# not part of the tree.
cmake_minimum_required(VERSION 3.25)

set(problems "")
foreach(file IN LISTS LISTED)
  if(file AND NOT EXISTS "${SOURCE_DIR}/${file}")
    string(APPEND problems "listed but missing: ${file}\n")
  endif()
endforeach()

file(GLOB top RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(found "")
foreach(entry IN LISTS top)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${entry}" OR entry MATCHES "^\\."
     OR EXISTS "${SOURCE_DIR}/${entry}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${entry}/*.cc"
       "${SOURCE_DIR}/${entry}/test_*.py")
  list(APPEND found ${sources})
endforeach()
file(GLOB loose RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cc")
list(APPEND found ${loose})

foreach(file IN LISTS found)
  if(NOT file IN_LIST LISTED)
    string(APPEND problems "in the tree but in no list of CMakeLists.txt: ${file}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH found count)
message(STATUS "${count} sources, all listed")
