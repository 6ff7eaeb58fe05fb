# Build conventions shared by every target of the project.

set(ZR_SANITIZE "" CACHE STRING
  "Sanitizers for the whole build: empty, 'address' (ASan + UBSan), 'fuzzer' (the same with libFuzzer's coverage, clang only) or 'thread'")

function(zr_apply_sanitizers)
  if(ZR_SANITIZE STREQUAL "address" OR ZR_SANITIZE STREQUAL "fuzzer")
    set(checks address,undefined)
    if(ZR_SANITIZE STREQUAL "fuzzer")
      if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ZR_SANITIZE=fuzzer needs clang")
      endif()
      # The fuzz targets link libFuzzer itself; everything else only carries its coverage.
      set(checks fuzzer-no-link,${checks})
    endif()
    add_compile_options(-fsanitize=${checks} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # The sanitizers' instrumentation makes GCC warn of uninitialised reads inside the standard
    # library's regex that a plain build does not see.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-Wno-maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=address,undefined)
  elseif(ZR_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT ZR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZR_SANITIZE must be empty, 'address', 'fuzzer' or 'thread', not '${ZR_SANITIZE}'")
  endif()
endfunction()

# Warnings are errors in the project's own targets.
function(zr_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A test program whose tests passed but some skipped ends with this code, which ctest shows as
# skipped (the test mains of tests/support return it).
set(ZR_TEST_SKIPPED_CODE 77)

# A LAUNCHER that runs a test program on a session bus of its own.
set(ZR_SESSION_BUS_LAUNCHER dbus-run-session --config-file=${PROJECT_SOURCE_DIR}/tests/support/session-bus.conf --)
# A LAUNCHER that runs a test program in an X server of its own.
set(ZR_XVFB_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/with_xvfb.sh)

# zr_add_gtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [LAUNCHER ...]
#              [ARGS ...])
# One test program, registered with ctest under its name. Widget tests run offscreen; a
# LAUNCHER (such as ZR_XVFB_LAUNCHER) runs the program inside it; ARGS go to the program.
function(zr_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENVIRONMENT;LAUNCHER;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  zr_strict_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(ZR_SANITIZE STREQUAL "thread")
    # A test's own ENVIRONMENT comes later and may name suppressions of its own.
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    SKIP_RETURN_CODE ${ZR_TEST_SKIPPED_CODE}
    ENVIRONMENT "${environment};${T_ENVIRONMENT}")
  foreach(label IN LISTS T_LABELS)
    if(NOT TARGET ${label}_tests)
      add_custom_target(${label}_tests)
    endif()
    add_dependencies(${label}_tests ${T_NAME})
  endforeach()
endfunction()

# The program runs from a folder of its own with the real network module copied beside it
# (the module manager loads no links); the module reads the platform's address once per run.
# The copy follows every rebuild of the module, not only of the test program.
function(zr_beside_network_module target folder)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${folder}/libTunekit.so)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${folder})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Tunekit> ${copy}
    DEPENDS Tunekit)
  add_custom_target(${target}_module DEPENDS ${copy})
  add_dependencies(${target} ${target}_module)
endfunction()
