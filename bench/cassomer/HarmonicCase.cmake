# The harmonic impedance engine's case reader: a tool of bench_cassomer and of the engine's
# tests, included by both (the tests may be built without the benchmarks), defined once.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/bench/vostrel/CaseTools.cmake)
add_library(cassomer_casetools STATIC ${CMAKE_SOURCE_DIR}/bench/cassomer/HarmonicCase.cpp)
target_link_libraries(cassomer_casetools PUBLIC cassomer_core vostrel_casetools Qt6::Core)
target_include_directories(cassomer_casetools PUBLIC ${CMAKE_SOURCE_DIR})
