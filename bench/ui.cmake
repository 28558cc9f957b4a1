# Propagation through the reactive graph (a layered graph, a fan-out, a deep chain, a diamond)
# beside its natural limit, a plain observer list of the same number of virtual calls, same run.
# It links the allocation counter to report allocations per stable re-run. Beside it, Signal::get
# and Signal::set against a plain vector of (generation, value) with the same checks, and OwnerArena
# lookup and insertion against a plain slot map of the same records.
add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui/propagation_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ui/signal_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/ui/owner_arena_bench.cpp)
target_include_directories(bench_ui PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_ui PRIVATE vesk_ui vesk_testing_alloc benchmark::benchmark benchmark::benchmark_main)
