# The program's libraries, one per folder, each linked only to the ones below it:
#
#   the program              main.cpp and a platform's composition root (app/qt_program.cpp,
#                            app/win32_program.cpp): links app and one platform
#   app      qt | win32      the wiring of everything below; a platform, which implements the
#                            interfaces and paints the control models of window and settings
#   news     window          side by side; neither knows the other
#   settings schedule        above the platform interfaces
#   platform                 the interfaces, and the portable helpers under them
#
# A library's sources may include only their own folder and the folders (or the single
# headers) of what they use; the build checks every include before it compiles
# (cmake/check_includes.cmake, which reads this same table).
#
# This file is read by the build and, in script mode, by the include check: the table
# below only records; `ticker_library` builds.

# ticker_layer(NAME FOLDER folder [USES libraries...] [MAY_INCLUDE headers...])
# One row of the table: the library NAME is made of FOLDER's sources, is linked to USES,
# and its sources may include FOLDER, what each of USES may include, and the single
# headers (or folders, given as "folder/") of MAY_INCLUDE.
function(ticker_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER" "USES;MAY_INCLUDE")
  set(may_include "${ARG_FOLDER}/" ${ARG_MAY_INCLUDE})
  foreach(used IN LISTS ARG_USES)
    get_property(known GLOBAL PROPERTY ticker_layer_${used}_MAY_INCLUDE SET)
    if(NOT known)
      message(FATAL_ERROR "ticker_layer(${name}): ${used} has no row above it")
    endif()
    get_property(folders GLOBAL PROPERTY ticker_layer_${used}_MAY_INCLUDE)
    list(APPEND may_include ${folders})
  endforeach()
  list(REMOVE_DUPLICATES may_include)
  set_property(GLOBAL PROPERTY ticker_layer_${name}_FOLDER ${ARG_FOLDER})
  set_property(GLOBAL PROPERTY ticker_layer_${name}_USES ${ARG_USES})
  set_property(GLOBAL PROPERTY ticker_layer_${name}_MAY_INCLUDE ${may_include})
endfunction()

# ticker_layer_may_include(NAME OUTPUT): what the sources of NAME may include.
function(ticker_layer_may_include name output)
  get_property(known GLOBAL PROPERTY ticker_layer_${name}_MAY_INCLUDE SET)
  if(NOT known)
    message(FATAL_ERROR "${name} is not in the table of cmake/layers.cmake")
  endif()
  get_property(may_include GLOBAL PROPERTY ticker_layer_${name}_MAY_INCLUDE)
  set(${output} ${may_include} PARENT_SCOPE)
endfunction()

# --- the table: a library's row comes after the rows of what it uses ------------------------
ticker_layer(ticker_platform FOLDER platform)
ticker_layer(ticker_settings FOLDER settings USES ticker_platform)
ticker_layer(ticker_schedule FOLDER schedule USES ticker_platform)
ticker_layer(ticker_news FOLDER news USES ticker_settings ticker_schedule)
ticker_layer(ticker_window FOLDER window USES ticker_settings)
# The platforms implement the interfaces and show the two control models: of the program they
# know only the models, the bar's painter with the canvas it paints on, what the pointer and
# screen readers are told of the bar (the libraries of these are linked for their code).
set(TICKER_VIEW_HEADERS window/bar_model.h window/bar_canvas.h window/bar_painter.h
    window/bar_pointer.h window/bar_accessibility.h settings/settings_dialog_model.h)
ticker_layer(ticker_qt FOLDER platform/qt USES ticker_platform
  MAY_INCLUDE ${TICKER_VIEW_HEADERS})
ticker_layer(ticker_win32 FOLDER platform/win32 USES ticker_platform
  MAY_INCLUDE ${TICKER_VIEW_HEADERS})
ticker_layer(ticker_app FOLDER app
  USES ticker_news ticker_window ticker_settings ticker_schedule ticker_platform)

# ticker_library(NAME [EXCLUDE files...] [SOURCES extra...] [LINK libs...])
# Builds the folder of NAME's row (its *.cpp, less EXCLUDE, with SOURCES) as the static
# library NAME, linked to the row's USES and to LINK. A library given only to LINK is linked
# for its code, and its headers stay out of reach.
function(ticker_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "EXCLUDE;SOURCES;LINK")
  get_property(folder GLOBAL PROPERTY ticker_layer_${name}_FOLDER)
  get_property(uses GLOBAL PROPERTY ticker_layer_${name}_USES)
  if(NOT folder)
    message(FATAL_ERROR "${name} is not in the table of cmake/layers.cmake")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  list(APPEND sources ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${uses} ${ARG_LINK})

  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include-checks/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} "-DSOURCES=${sources}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
            ${CMAKE_SOURCE_DIR}/cmake/layers.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
