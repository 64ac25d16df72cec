# One static library per subsystem folder: every .cpp of the folder (tests
# excluded) is part of it, so adding a module needs no edit here.
function(mvx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every .cpp under <folder>/tests is one test program linked with the
# folder's library; its cases are registered with CTest one by one.
function(mvx_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name}_tests ${tsrcs})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} mvx_testutil GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit ENVIRONMENT "MVX_TEST_HELPER=$<TARGET_FILE:${name}_tests>")
endfunction()

# With MVX_FUZZ, every .cpp under <folder>/fuzz is one libFuzzer target of
# that name, linked with the folder's library, built into <build>/fuzz and
# part of the `fuzz` target. Its seeds are <folder>/fuzz/corpus/<name>.
function(mvx_fuzz_targets name)
  if(NOT MVX_FUZZ)
    return()
  endif()
  file(GLOB fsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src ${fsrcs})
    get_filename_component(target ${src} NAME_WE)
    add_executable(${target} ${src})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${name} -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz ${target})
  endforeach()
endfunction()
