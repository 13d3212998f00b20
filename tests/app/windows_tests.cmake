# The window tests that run on Windows (under Wine with a virtual display): those that need
# no pseudo-terminal, no child processes of the Linux kind and no PDF text tools. The link
# run needs COM1 linked to press-sim, which scripts/windows_program_tests.sh sets up.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(app_windows_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/chart_axes_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/russian_file_list_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/thread_timer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows_platform_checks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app_test_main.cpp)
add_executable(windows_link_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/windows_link_run.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app_test_main.cpp)
foreach(tests app_windows_tests windows_link_tests)
  target_link_libraries(${tests} PRIVATE press_app station_test_support Qt6::Test GTest::gtest)
  target_compile_options(${tests} PRIVATE ${PRESS_WARNINGS})
  target_compile_definitions(${tests} PRIVATE PRESS_PROGRAM_DIR="${PRESS_PROGRAM_DIR}")
endforeach()
