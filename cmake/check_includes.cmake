# Checks that the sources of one library include only what the library may use.
#
#   cmake -DLIBRARY=name -DSOURCES="a.cpp;a.h" [-DSTAMP=file] -P check_includes.cmake
#
# What LIBRARY may include comes from the table of cmake/layers.cmake, the one the build
# links by: a header directly in a folder given as "folder/" (not in its subfolders, which
# are entries of their own), or a single header given by its path.
#
# Every include of a project header is checked, in quotes or in angle brackets: one whose
# path, from the source tree's root, starts with a folder of the project (app/, news/,
# platform/, tests/ ...). A quoted include is first looked for beside the source that
# includes it, as the compiler does. A header without a folder (the generated
# ticker_config.h, the standard library's) and a library's header in angle brackets
# (<QTimer>, <gtest/gtest.h>) are not checked. On success STAMP is touched; otherwise every
# wrong include is listed and the build stops.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
ticker_layer_may_include(${LIBRARY} MAY_INCLUDE)

get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(GLOB root_entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
set(project_folders "")
foreach(entry IN LISTS root_entries)
  if(IS_DIRECTORY "${root}/${entry}" AND NOT entry MATCHES "^\\.")
    list(APPEND project_folders "${entry}")
  endif()
endforeach()

# The path from the root of the project header that `spelled` names in `source`, or
# nothing when it names no project header.
function(project_header source spelled quoted output)
  set(${output} "" PARENT_SCOPE)
  if(quoted)
    get_filename_component(source_folder "${source}" DIRECTORY)
    get_filename_component(beside "${source_folder}/${spelled}" ABSOLUTE)
    if(EXISTS "${beside}")
      file(RELATIVE_PATH from_root "${root}" "${beside}")
      if(NOT from_root MATCHES "^\\.\\./" AND from_root MATCHES "/")
        set(${output} "${from_root}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endif()
  if(NOT spelled MATCHES "/")
    return()
  endif()
  string(REGEX REPLACE "/.*$" "" first "${spelled}")
  if(first IN_LIST project_folders)
    get_filename_component(normal "${root}/${spelled}" ABSOLUTE)
    file(RELATIVE_PATH from_root "${root}" "${normal}")
    set(${output} "${from_root}" PARENT_SCOPE)
  endif()
endfunction()

set(wrong "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(spelled "${CMAKE_MATCH_1}")
      set(quoted TRUE)
      set(shown "\"${spelled}\"")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(spelled "${CMAKE_MATCH_1}")
      set(quoted FALSE)
      set(shown "<${spelled}>")
    else()
      continue()
    endif()
    project_header("${source}" "${spelled}" ${quoted} header)
    if(NOT header)
      continue()
    endif()
    get_filename_component(folder "${header}" DIRECTORY)
    string(APPEND folder "/")
    set(allowed FALSE)
    foreach(entry IN LISTS MAY_INCLUDE)
      if(folder STREQUAL entry OR header STREQUAL entry)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      if(header STREQUAL spelled)
        string(APPEND wrong "\n  ${source}: ${shown}")
      else()
        string(APPEND wrong "\n  ${source}: ${shown} (${header})")
      endif()
    endif()
  endforeach()
endforeach()
if(wrong)
  string(REPLACE ";" ", " may "${MAY_INCLUDE}")
  message(FATAL_ERROR "${LIBRARY} may include only ${may}; these go the wrong way:${wrong}")
endif()
if(STAMP)
  get_filename_component(stamp_folder "${STAMP}" DIRECTORY)
  file(MAKE_DIRECTORY "${stamp_folder}")
  file(TOUCH "${STAMP}")
endif()
