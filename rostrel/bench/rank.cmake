# rank: re-ranking 1,000,000 names, building the index, scanning a tree
# beside GNU find. Measure in a Release build without sanitizers.
add_library(rostrel_synthetic_library STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/synthetic_library.cpp)

add_executable(rostrel_rank_bench ${CMAKE_CURRENT_SOURCE_DIR}/ranking_bench.cpp)
target_link_libraries(rostrel_rank_bench PRIVATE
  rostrel_lib rostrel_synthetic_library benchmark::benchmark)

add_executable(rostrel_scan_bench ${CMAKE_CURRENT_SOURCE_DIR}/scan_bench.cpp)
target_link_libraries(rostrel_scan_bench PRIVATE
  rostrel_lib rostrel_synthetic_library benchmark::benchmark)
