# rank: media scanner, name rankings and the name index
add_executable(rostrel_rank_test
  ${CMAKE_CURRENT_SOURCE_DIR}/name_index_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ranking_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/scanner_test.cpp
)
target_link_libraries(rostrel_rank_test PRIVATE rostrel_lib GTest::gtest_main)
gtest_discover_tests(rostrel_rank_test DISCOVERY_MODE PRE_TEST)
