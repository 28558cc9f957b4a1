# Binary-frame echoes per second on loopback through our WebSocket client, beside libcurl's easy
# interface doing a small request on a kept-alive connection in the same run.
add_executable(bench_websocket ${CMAKE_CURRENT_LIST_DIR}/websocket/ws_bench.cpp)
target_include_directories(bench_websocket PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_websocket PRIVATE vesk_websocket vesk_loopback vesk_runtime vesk_net benchmark::benchmark
                                              benchmark::benchmark_main)
