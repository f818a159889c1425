# Helpers for declaring the project's own libraries and handler modules.

# Adds each listed subdirectory that exists, so that modules can arrive one by one.
function(kelbra_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# kelbra_add_library(name SOURCES ... [DEPS ...])
# A static library of the project, compiled with the project's warnings; the
# include root is src/ so that headers are included as "core/StringBase.h".
function(kelbra_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kelbra_warnings)
endfunction()

# kelbra_add_handler(name SOURCES ... [DEPS ...])
# A format handler library, loaded at run time from bin/Cores/<name>.so.
function(kelbra_add_handler name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${KELBRA_CORES_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kelbra_warnings)
  # The install rules (cmake/Install.cmake) put every handler into Cores/.
  set_property(GLOBAL APPEND PROPERTY KELBRA_HANDLER_TARGETS ${name})
endfunction()
