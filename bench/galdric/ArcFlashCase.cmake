# The protection engine's arc-flash case reader: a tool of bench_galdric and of its test, on the
# grading case reader and the arc-flash model, defined once.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/bench/galdric/GaldricCase.cmake)
add_library(galdric_arcflashtools STATIC ${CMAKE_SOURCE_DIR}/bench/galdric/ArcFlashCase.cpp)
target_link_libraries(galdric_arcflashtools PUBLIC galdric_casetools kavro_arcflash)
target_include_directories(galdric_arcflashtools PUBLIC ${CMAKE_SOURCE_DIR})
