# screens: the main screen on a library of a million names (Update + View per
# key, a cursor move). Measure in a Release build without sanitizers.
add_executable(rostrel_screens_bench ${CMAKE_CURRENT_SOURCE_DIR}/screens_bench.cpp)
target_link_libraries(rostrel_screens_bench PRIVATE
  rostrel_lib rostrel_synthetic_library benchmark::benchmark)
