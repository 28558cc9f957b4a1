# The host's per-frame resource sync into 8 hosted worlds, beside inserting the same five
# resources into the same worlds directly through the World API (the floor), same run.
add_executable(bench_product_root ${CMAKE_CURRENT_LIST_DIR}/product_root/host_sync_bench.cpp)
target_include_directories(bench_product_root PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_product_root PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)

# The UI host's frame build of an unchanged 2,000-node tree beside the surface layout and paint of
# the same tree alone (the floor), same run: the difference is the host's share.
add_executable(bench_ui_frame ${CMAKE_CURRENT_LIST_DIR}/product_root/ui_frame_bench.cpp)
target_include_directories(bench_ui_frame PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_ui_frame PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)

# Re-running a region whose 1,000 keyed children are all kept, beside mounting the same region from
# scratch, same run.
add_executable(bench_region_update ${CMAKE_CURRENT_LIST_DIR}/product_root/region_update_bench.cpp)
target_include_directories(bench_region_update PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_region_update PRIVATE vesk_app benchmark::benchmark benchmark::benchmark_main)
