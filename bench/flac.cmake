# The FLAC encoder on 1, 12 and 60 s of speech, beside libFLAC configured the same way (fixed
# predictors only, blocks of 4096, Rice partition orders up to 8, no MD5) and, for its size only,
# libFLAC at compression level 5.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FLAC_LIBFLAC REQUIRED IMPORTED_TARGET flac)
add_executable(bench_flac ${CMAKE_CURRENT_LIST_DIR}/flac/encode_bench.cpp)
target_link_libraries(bench_flac PRIVATE murmel_flac PkgConfig::BENCH_FLAC_LIBFLAC benchmark::benchmark)
target_compile_definitions(bench_flac PRIVATE MURMEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
