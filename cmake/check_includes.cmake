# Checks that the sources of one library include only what the library may use.
#
#   cmake -DLIBRARY=name -DMAY_INCLUDE="news/;settings/;platform/window.h" \
#         -DSOURCES="a.cpp;a.h" -DSTAMP=file -P check_includes.cmake
#
# Every `#include "..."` of the project (a path with a folder) must name one of the
# MAY_INCLUDE entries: a header directly in a folder given as "folder/" (not in its
# subfolders, which are entries of their own), or a single header given by its path. System headers in angle
# brackets and generated headers without a folder are not checked. On success STAMP is
# touched; otherwise every wrong include is listed and the build stops.
set(wrong "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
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
      string(APPEND wrong "\n  ${source}: \"${header}\"")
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
