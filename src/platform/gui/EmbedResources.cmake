# kelbra_embed_images(target FUNCTION name IMAGES id=file.png ...)
# Turns PNG files into C++ byte arrays at build time and adds to the target a
# source file with `void <name>()`, which registers them as image resources
# under their ids (RegisterImageResources, platform/gui/Resources.h).
# Cached so that the function works from any folder of the project.
set(KELBRA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake CACHE INTERNAL "")

function(kelbra_embed_images target)
  cmake_parse_arguments(ARG "" "FUNCTION" "IMAGES" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
  set(files)
  set(pairs)
  foreach(entry IN LISTS ARG_IMAGES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 id)
    list(GET parts 1 file)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${file})
    list(APPEND pairs "${id}=${file}")
  endforeach()
  string(REPLACE ";" "|" joined "${pairs}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${ARG_FUNCTION} "-DIMAGES=${joined}"
            -P ${KELBRA_EMBED_SCRIPT}
    DEPENDS ${files} ${KELBRA_EMBED_SCRIPT}
    COMMENT "Embedding images for ${ARG_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
