# The transient engine's case reader: a MATPOWER case and its dynamic data run through the
# engine's entries. A tool of bench_orvane and of the engine's tests, included by both (the
# tests may be built without the benchmarks), defined once.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/bench/vostrel/CaseTools.cmake)
include(${CMAKE_SOURCE_DIR}/bench/orvane/ModelCase.cmake)
add_library(orvane_casetools STATIC ${CMAKE_SOURCE_DIR}/bench/orvane/OrvaneCase.cpp)
target_link_libraries(orvane_casetools PUBLIC vostrel_casetools orvane_modeltools kavro_orvane_header Qt6::Core
  ${CMAKE_DL_LIBS})
target_include_directories(orvane_casetools PUBLIC ${CMAKE_SOURCE_DIR})
add_dependencies(orvane_casetools orvane)
