# Shared helpers for the project's CMake files.

# Turns a hex string into a C initialiser list: "0A1B" -> "0x0A, 0x1B".
function(murokey_hex_to_bytes hex expected_len out_var)
  string(LENGTH "${hex}" len)
  if(NOT len EQUAL expected_len OR NOT hex MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "'${hex}' must be exactly ${expected_len} hex digits")
  endif()
  set(result "")
  math(EXPR last "${len} - 2")
  foreach(i RANGE 0 ${last} 2)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    list(APPEND result "0x${byte}")
  endforeach()
  list(JOIN result ", " joined)
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

# murokey_layer_include(TARGET LAYER [SCOPE])
# Makes "<LAYER>/..." includes work for TARGET and whatever links it, through
# a folder of the build tree that holds that one layer and nothing else: a
# layer reaches only the headers of the layers it links, so a wrong include
# fails to build. LAYER is a folder of src/ ("platform", "core", "x11",
# "wayland", "ui", "gui", "app").
function(murokey_layer_include target layer)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# murokey_add_gtest(NAME name LABEL label SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...]
#                   [RESOURCE_LOCK name] [ONE_PROCESS])
# A GoogleTest executable registered with CTest under one label.
function(murokey_add_gtest)
  # ONE_PROCESS: the whole program is one CTest test, so its cases share
  # what its environment sets up once (one Xvfb and its clients instead of
  # one per case).
  cmake_parse_arguments(T "ONE_PROCESS" "NAME;LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests reach the layers they link, and tests/ for support/ and their own folder.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env_property "")
  if(T_ENVIRONMENT)
    # CMake 3.25's test discovery splits a list-valued property into separate
    # arguments, so only one variable gets through; set any others in the test.
    list(LENGTH T_ENVIRONMENT env_count)
    if(env_count GREATER 1)
      message(FATAL_ERROR "${T_NAME}: ENVIRONMENT takes one VAR=value")
    endif()
    set(env_property ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  set(lock_property "")
  if(T_RESOURCE_LOCK)
    # Tests that share something outside (a printer's output folder) take turns.
    set(lock_property RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
      ${env_property} ${lock_property})
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${env_property} ${lock_property}
    DISCOVERY_TIMEOUT 60)
endfunction()
