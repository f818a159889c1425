# Test executables: one per module, GoogleTest, registered with ctest.
include(CTest)
include(GoogleTest)

# kelbra_add_test(name SOURCES ... [DEPS ...] [LABELS ...])
function(kelbra_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                                             ${PROJECT_SOURCE_DIR}/tests)
  # The shared helpers of tests/support (child processes, temporary folders)
  # come with every test.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kelbra_test_support GTest::gtest GTest::gtest_main
                                        GTest::gmock kelbra_warnings)
  target_compile_definitions(${name} PRIVATE
    KELBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KELBRA_BIN_DIR="${KELBRA_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "unit;${ARG_LABELS}")
endfunction()

# kelbra_add_test_module(name SOURCE file GROUP target [DEFINES ...]): a stand-in
# loadable library for tests (a fake handler or plug-in), built from one source
# with its own definitions into the current binary folder's libs/, never into
# bin/; `GROUP` is a custom target that tests depend on to get them all.
function(kelbra_add_test_module name)
  cmake_parse_arguments(ARG "" "SOURCE;GROUP" "DEFINES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCE})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/libs
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  target_link_libraries(${name} PRIVATE kelbra_platform_base kelbra_warnings)
  add_dependencies(${ARG_GROUP} ${name})
endfunction()
