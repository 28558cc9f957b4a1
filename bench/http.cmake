# Requests per second of a small HTTP GET on loopback through our client (libcurl's multi interface
# driven from the engine runtime), beside libcurl's easy interface doing the same against the same
# server in the same run. Both reuse one pooled connection.
add_executable(bench_http ${CMAKE_CURRENT_LIST_DIR}/http/http_bench.cpp)
target_include_directories(bench_http PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_http PRIVATE vesk_net vesk_loopback vesk_runtime benchmark::benchmark
                                         benchmark::benchmark_main)
