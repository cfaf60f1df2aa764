# One interface target carries the compile settings of all our own code.
add_library(brivento_settings INTERFACE)
target_compile_features(brivento_settings INTERFACE cxx_std_20)
target_compile_options(brivento_settings INTERFACE -Wall -Wextra -Werror)
if(BRIVENTO_SANITIZE AND BRIVENTO_SANITIZE_THREAD)
  message(FATAL_ERROR "BRIVENTO_SANITIZE and BRIVENTO_SANITIZE_THREAD cannot be combined: use two build trees")
endif()
if(BRIVENTO_SANITIZE)
  # Every undefined-behaviour report stops the program (no recovery), so a test cannot pass over one.
  target_compile_options(brivento_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
  target_link_options(brivento_settings INTERFACE -fsanitize=address,undefined)
endif()
if(BRIVENTO_SANITIZE_THREAD)
  target_compile_options(brivento_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(brivento_settings INTERFACE -fsanitize=thread)
endif()

# Adds a GoogleTest executable and registers its tests with ctest under a label:
#   brivento_add_test(NAME test_x LABEL unit SOURCES a.cpp LIBS lib1 lib2)
# Tests labelled "integration" (and "gui" tests that talk to the data server) need the data
# server fixture started by tests/CMakeLists.txt.
function(brivento_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE brivento_settings GTest::gtest GTest::gtest_main ${T_LIBS})
  # One ENVIRONMENT for every test (a second one would replace it); the widget tests get their
  # platform through ENVIRONMENT_MODIFICATION.
  set(_props LABELS ${T_LABEL} ENVIRONMENT "BRIVENTO_TEST_ENV=${PROJECT_BINARY_DIR}/testenv")
  if(T_LABEL STREQUAL "integration" OR T_LABEL STREQUAL "gui")
    list(APPEND _props FIXTURES_REQUIRED dataserver)
  endif()
  if(T_LABEL STREQUAL "gui")
    list(APPEND _props ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ${_props})
endfunction()

# Every brivento_* library that one of our targets links must exist: a missing library stops the
# configuration here instead of leaving a screen or a test out of the build.
function(brivento_check_links dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS libs ilibs)
      if(l MATCHES "^brivento_" AND NOT TARGET ${l})
        message(FATAL_ERROR "${t} needs ${l}, which this build does not define")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    brivento_check_links(${s})
  endforeach()
endfunction()
