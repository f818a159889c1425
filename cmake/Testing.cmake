# Test executables: one per module, GoogleTest, registered with ctest.
include(CTest)
include(GoogleTest)

# kelbra_add_test(name SOURCES ... [DEPS ...] [LABELS ...])
function(kelbra_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                                             ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main
                                        GTest::gmock kelbra_warnings)
  target_compile_definitions(${name} PRIVATE
    KELBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KELBRA_BIN_DIR="${KELBRA_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "unit;${ARG_LABELS}")
endfunction()
