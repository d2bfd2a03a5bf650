# The sources of a folder and its rooms, every .cpp below DIR, leaving out the
# sub-folders named after EXCLUDE (programs and shared objects built on their
# own). Sorted so that a build does not depend on the order of the file system.
function(fenwold_sources out dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# fenwold_library(NAME DIR DEPS... [EXCLUDE SUBDIR...]): a static library of
# every .cpp in DIR and its rooms. A folder with no sources yet yields an
# interface library, so dependants can name it before it holds code.
function(fenwold_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  fenwold_sources(sources ${dir} EXCLUDE ${arg_EXCLUDE})
  set(deps ${arg_UNPARSED_ARGUMENTS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
endfunction()

# fenwold_test_suite(NAME DIR DEPS... [EXCLUDE SUBDIR...]): one GoogleTest
# program of every .cpp in DIR and its rooms, its cases registered with CTest.
function(fenwold_test_suite name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  fenwold_sources(sources ${dir} EXCLUDE ${arg_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} fenwold_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE FENWOLD_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
