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

# murokey_add_gtest(NAME name LABEL label SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...]
#                   [RESOURCE_LOCK name])
# A GoogleTest executable registered with CTest under one label.
function(murokey_add_gtest)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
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
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${env_property} ${lock_property}
    DISCOVERY_TIMEOUT 60)
endfunction()
