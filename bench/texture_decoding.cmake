# Texture decoding beside its references, same run: a 4096 x 4096 PNG and JPEG through the
# container decoder against libpng and libjpeg-turbo decoding alone (the floor), BC1 and BC3 block
# decoding against libsquish's DecompressImage, and the mip chain of a 4096 x 4096 sRGB texture.
# Debian's libsquish decodes an image on OpenMP threads: OMP_NUM_THREADS=1 sets one core beside
# one core.
find_library(BENCH_TEXTURE_SQUISH squish REQUIRED)
add_executable(bench_texture_decoding ${CMAKE_CURRENT_LIST_DIR}/texture_decoding/texture_decoding_bench.cpp)
target_include_directories(bench_texture_decoding PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_texture_decoding PRIVATE vesk_assets ${BENCH_TEXTURE_SQUISH} benchmark::benchmark
                                                     benchmark::benchmark_main)
