# screens: search box, base directory prompt, main screen, model, .env loader
add_executable(rostrel_screens_test
  ${CMAKE_CURRENT_SOURCE_DIR}/columns_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dir_input_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/env_file_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layout_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/search_box_test.cpp
)
target_link_libraries(rostrel_screens_test PRIVATE rostrel_lib GTest::gtest_main)
gtest_discover_tests(rostrel_screens_test DISCOVERY_MODE PRE_TEST)

# rostrel end to end, in a pseudo-terminal read through a terminal emulator.
add_executable(rostrel_screens_e2e_test
  ${CMAKE_CURRENT_SOURCE_DIR}/rostrel_e2e_test.cpp
  ${PROJECT_SOURCE_DIR}/rostrel/terminal/tests/pty_session.cpp
)
target_link_libraries(rostrel_screens_e2e_test PRIVATE rostrel_terminal_vterm GTest::gtest_main util)
target_compile_definitions(rostrel_screens_e2e_test PRIVATE ROSTREL_BINARY="$<TARGET_FILE:rostrel>")
add_dependencies(rostrel_screens_e2e_test rostrel)
gtest_discover_tests(rostrel_screens_e2e_test DISCOVERY_MODE PRE_TEST)
