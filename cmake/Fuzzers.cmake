# Fuzz targets. Each target defines LLVMFuzzerTestOneInput.
#  - Built with clang and KELBRA_FUZZ=ON: a libFuzzer binary, which ctest runs for
#    KELBRA_FUZZ_SECONDS on a copy of its seed corpus (label "fuzz").
#  - Otherwise: the same entry point linked with a replay driver that feeds it
#    every seed file, so the seeds (and every regression input) run in the
#    ordinary sanitizer build too (label "unit").
option(KELBRA_FUZZ "Build libFuzzer targets (needs clang)" OFF)
set(KELBRA_FUZZ_SECONDS 20 CACHE STRING "How long ctest runs each fuzzer")

if(KELBRA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELBRA_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()
add_custom_target(fuzzers)

# In the fuzz build every library is compiled with coverage feedback, so that the
# fuzzers learn from the code they exercise, not only from their own entry point.
if(KELBRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kelbra_add_fuzzer(name SOURCES ... [DEPS ...] CORPUS dir [MALLOC_LIMIT_MB n])
# MALLOC_LIMIT_MB raises the size of a single allocation libFuzzer reports as
# running out of memory; the limit on memory actually in use stays at 2 GiB.
function(kelbra_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;MALLOC_LIMIT_MB" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MALLOC_LIMIT_MB)
    set(ARG_MALLOC_LIMIT_MB 2048)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kelbra_warnings)
  add_dependencies(fuzzers ${name})
  if(KELBRA_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${ARG_CORPUS}
                     -DWORK=${work} -DSECONDS=${KELBRA_FUZZ_SECONDS}
                     -DMALLOC_LIMIT_MB=${ARG_MALLOC_LIMIT_MB}
                     -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS unit)
  endif()
endfunction()
