# ECS storage beside plain containers doing the same work, same run: row push and swap removal
# against vectors of values and ticks, an entity move against copying its bytes, a cached edge
# against a plain hash-map lookup; and the world's spawn, insert and despawn of a million entities
# against vectors of structs; query runs against plain loops and memcpy, a change filter against
# testing every row, and a plan over an unchanged world; a world step of empty systems against
# direct calls, and eight CPU-bound systems in one batch against serial runs and parallel_invoke;
# global matrix propagation over 101,010 entities against a hand-written depth-order loop; one
# fragment added to and removed from 100,000 entities beside EnTT doing the same, when its single
# header is in the shared oracles folder.
add_executable(bench_ecs ${CMAKE_CURRENT_LIST_DIR}/ecs/storage_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ecs/world_bench.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/ecs/query_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ecs/schedule_bench.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/ecs/hierarchy_bench.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/ecs/add_remove_bench.cpp)
target_include_directories(bench_ecs PRIVATE ${PROJECT_SOURCE_DIR})
set(BENCH_ECS_ENTT_DIR ${PROJECT_SOURCE_DIR}/../shared/oracles/entt)
if(EXISTS ${BENCH_ECS_ENTT_DIR}/entt.hpp)
  # Only this file sees the reference, compiled on its own so that no batched neighbour does; it is
  # never a dependency of the product.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ecs/add_remove_bench.cpp PROPERTIES
                              INCLUDE_DIRECTORIES ${BENCH_ECS_ENTT_DIR} COMPILE_DEFINITIONS VESK_BENCH_HAS_ENTT
                              SKIP_UNITY_BUILD_INCLUSION ON)
else()
  message(STATUS "EnTT not found in ${BENCH_ECS_ENTT_DIR}: bench_ecs runs without its reference")
endif()
target_link_libraries(bench_ecs PRIVATE vesk_ecs benchmark::benchmark benchmark::benchmark_main)
