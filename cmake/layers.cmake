# The program's libraries, one per folder, each linked only to the ones below it:
#
#   app                      start-up, shut-down and the wiring of everything below
#   news     window          side by side; neither knows the other
#   settings schedule        above the platform interfaces
#   platform                 the interfaces, and the portable helpers under them
#
# A library's sources may include only their own folder and the folders (or the single
# headers) of what they use; the build checks every include before it compiles.

# ticker_library(NAME FOLDER folder [EXCLUDE files...] [SOURCES extra...] [DEPENDS libs...]
#                [MAY_INCLUDE folders-or-headers...] [LINK libs...])
# Builds FOLDER/*.cpp (less EXCLUDE) as the static library NAME, linked to DEPENDS and LINK.
# Its sources may include FOLDER, what DEPENDS may include, and MAY_INCLUDE; a library given
# only to LINK is linked for its code, and its headers stay out of reach.
function(ticker_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER"
                        "EXCLUDE;SOURCES;DEPENDS;MAY_INCLUDE;LINK")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.cpp
       ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/${excluded})
  endforeach()
  list(APPEND sources ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_LINK})

  set(may_include "${ARG_FOLDER}/" ${ARG_MAY_INCLUDE})
  foreach(dependency IN LISTS ARG_DEPENDS)
    get_property(folders GLOBAL PROPERTY ${dependency}_MAY_INCLUDE)
    list(APPEND may_include ${folders})
  endforeach()
  list(REMOVE_DUPLICATES may_include)
  set_property(GLOBAL PROPERTY ${name}_MAY_INCLUDE ${may_include})

  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include-checks/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} "-DMAY_INCLUDE=${may_include}"
            "-DSOURCES=${sources}" -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
