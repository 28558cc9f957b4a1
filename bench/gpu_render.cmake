# The readback of a 1920 x 1080 RGBA8 texture on lavapipe (copy, map and copy-out) beside a memcpy
# of the same 8 MB; and the diffing upload of a 4 MiB table with 1 % of its chunks changed beside
# one full queue write of the table. Same run, same device. The preprocessor on the largest
# program text beside a memcpy of its output, and a pipeline-cache hit beside a plain hash-map
# lookup of the same key. A full-frame UI composite beside a texture copy of the same size. The
# half-float packing of a 512 x 512 cube with F16C beside the scalar conversion. The GPU Gaussian
# blur of a 1280 x 800 region beside the CPU blur of the same region. draw_op of 10,000 mixed
# shape operations beside a memcpy of as many 116-byte instances. finish_pass_order on 10,000
# mixed instances beside std::sort of as many (key, index) pairs. The glyph residency of a frame of
# 2,000 resident references beside as many hash-map lookups, and a frame of eviction churn.
# op_pixel_bounds of 10,000 mixed ops, cold and all matched, beside a 20-byte copy per op. A
# 960 x 720 frame compositor on a fresh device beside a second one whose pipelines are cache hits.
# A 960 x 720 UI frame of about 400 mixed ops encoded, uploaded, executed and waited for beside the
# software canvas drawing the same list, with the share of the GPU frame spent encoding.
# ui_damage_diff of a retained surface of 10,000 ops, unchanged and with one colour changed,
# beside one ops_equal pass over the list. A steady per-frame prepare of 3 viewports, 3 scene
# images, 8 LUTs and 2,000 ops over the recording fakes beside as many map lookups and one op scan.
# Whole frames through the live renderer (prepare and present) beside the software canvas.
# Headless frames per second of a 960 x 720 UI changed every frame, capture off, beside the
# software canvas drawing the same frames; the capture of one frame (readback, PNG, file) beside
# libpng encoding the same pixels alone.
add_executable(bench_gpu_render ${CMAKE_CURRENT_LIST_DIR}/gpu_render/readback_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/ui_composite_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/upload_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/pipeline_cache_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/cube_face_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/gaussian_blur_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/ui_shape_encoding_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/ui_encoder_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/glyph_atlas_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/op_pixel_bounds_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/frame_compositor_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/ui_frame_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/ui_damage_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/frame_prepare_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/live_render_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/gpu_render/headless_frame_bench.cpp)
target_include_directories(bench_gpu_render PRIVATE ${PROJECT_SOURCE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_GPU_RENDER_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(bench_gpu_render PRIVATE vesk_gpu_render PkgConfig::BENCH_GPU_RENDER_PNG benchmark::benchmark
                      benchmark::benchmark_main)
