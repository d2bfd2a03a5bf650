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

# fenwold_define_paths(TARGET NAME="VALUE"...): definitions that hold a path
# of this clone or build, given only to the sources of TARGET that read one of
# them, by name or through a header of the calling folder that does. Every
# other source compiles to the same command in any clone, so the compiler
# cache serves a fresh clone what another one compiled.
function(fenwold_define_paths target)
  set(names "")
  foreach(definition ${ARGN})
    string(REGEX REPLACE "=.*" "" name "${definition}")
    list(APPEND names ${name})
  endforeach()
  string(JOIN "|" uses ${names})
  # The headers that read one of them, directly or through one another.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(readers "")
  set(grown TRUE)
  while(grown)
    set(grown FALSE)
    foreach(header ${headers})
      file(READ ${header} text)
      if(NOT header IN_LIST readers AND text MATCHES "${uses}")
        list(APPEND readers ${header})
        get_filename_component(base ${header} NAME)
        string(REPLACE "." "\\." base ${base})
        string(APPEND uses "|[/\"]${base}\"")
        set(grown TRUE)
      endif()
    endforeach()
  endwhile()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    file(READ ${source} text)
    if(text MATCHES "${uses}")
      foreach(definition ${ARGN})
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS
                     "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${target}>:${definition}>")
      endforeach()
    endif()
  endforeach()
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
  fenwold_define_paths(${name} FENWOLD_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The headers that read the build switch: those that name FENWOLD_EARLIER or
# include store/base/build_variant.h. A source that includes one of them, or
# reads the switch itself, differs between the builds.
function(fenwold_variant_pattern out)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/platform/*.h ${PROJECT_SOURCE_DIR}/store/*.h ${PROJECT_SOURCE_DIR}/workarea/*.h
       ${PROJECT_SOURCE_DIR}/import/*.h ${PROJECT_SOURCE_DIR}/graphics/*.h ${PROJECT_SOURCE_DIR}/display/*.h
       ${PROJECT_SOURCE_DIR}/legacy/*.h ${PROJECT_SOURCE_DIR}/resources/*.h)
  set(pattern "FENWOLD_EARLIER|store/base/build_variant\\.h")
  foreach(header ${headers})
    file(READ ${PROJECT_SOURCE_DIR}/${header} text)
    if(text MATCHES "FENWOLD_EARLIER|store/base/build_variant\\.h")
      string(REPLACE "." "\\." escaped ${header})
      string(APPEND pattern "|${escaped}")
    endif()
  endforeach()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

# fenwold_earlier_twin(NAME DEPS... [EXCLUDE REGEX...]): NAME_earlier, the
# earlier build's copy of the static library NAME, linked with DEPS (the
# earlier twins of NAME's dependencies where they have one). The files whose
# paths match an EXCLUDE pattern are left out; those that read the build
# switch are compiled again with FENWOLD_EARLIER; every other file is the
# same in both builds, and the twin takes its object from NAME.
function(fenwold_earlier_twin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  get_target_property(sources ${name} SOURCES)
  get_target_property(binary_dir ${name} BINARY_DIR)
  fenwold_variant_pattern(pattern)
  set(variant "")
  set(left_out "")
  foreach(source ${sources})
    set(out FALSE)
    foreach(exclude ${arg_EXCLUDE})
      if(source MATCHES "${exclude}")
        set(out TRUE)
      endif()
    endforeach()
    set(reads_switch FALSE)
    if(NOT out AND EXISTS ${source})
      file(READ ${source} text)
      if(text MATCHES "${pattern}")
        set(reads_switch TRUE)
      endif()
    endif()
    if(out OR reads_switch)
      # The object of this source in NAME, to be left out of the shared ones.
      file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
      string(REGEX REPLACE "([.+])" "\\\\\\1" escaped "${relative}")
      list(APPEND left_out "/${escaped}\\.o$")
    endif()
    if(reads_switch)
      list(APPEND variant ${source})
    endif()
  endforeach()
  string(JOIN "|" left_out_regex ${left_out})
  if(NOT left_out_regex)
    set(left_out_regex "^$")
  endif()
  add_library(${name}_earlier STATIC EXCLUDE_FROM_ALL ${variant}
    "$<FILTER:$<TARGET_OBJECTS:${name}>,EXCLUDE,${left_out_regex}>")
  add_dependencies(${name}_earlier ${name})
  target_include_directories(${name}_earlier PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_earlier PUBLIC FENWOLD_EARLIER)
  target_link_libraries(${name}_earlier PUBLIC ${arg_UNPARSED_ARGUMENTS})
endfunction()

# Links GEOS's C library (Debian libgeos-dev) into target and defines
# definition there, where it is installed.
function(fenwold_link_geos target definition)
  find_library(FENWOLD_GEOS_C_LIBRARY geos_c)
  find_path(FENWOLD_GEOS_C_INCLUDE geos_c.h)
  if(FENWOLD_GEOS_C_LIBRARY AND FENWOLD_GEOS_C_INCLUDE)
    target_include_directories(${target} PRIVATE ${FENWOLD_GEOS_C_INCLUDE})
    target_compile_definitions(${target} PRIVATE ${definition})
    target_link_libraries(${target} PRIVATE ${FENWOLD_GEOS_C_LIBRARY})
  endif()
endfunction()
