# Glyph rasterisation: distance-field bakes of Latin and Han glyphs beside FreeType's own SDF
# renderer at a comparable field size, and small hinted coverage masks beside FreeType's normal
# renderer, same run.
add_executable(bench_glyph_raster ${CMAKE_CURRENT_LIST_DIR}/glyph_raster/glyph_raster_bench.cpp)
target_include_directories(bench_glyph_raster PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_glyph_raster PRIVATE vesk_paint_software benchmark::benchmark benchmark::benchmark_main)
