# The controller model reader: one model in bench_orvane's JSON form, written as its records and
# run alone through the controller interpreter. A tool of bench_orvane and of the interpreter's
# tests, included by both, defined once.
include_guard(GLOBAL)
add_library(orvane_modeltools STATIC ${CMAKE_SOURCE_DIR}/bench/orvane/ModelCase.cpp)
target_link_libraries(orvane_modeltools PUBLIC orvane_controllers kavro_blox_model kavro_blox_core Qt6::Core)
target_include_directories(orvane_modeltools PUBLIC ${CMAKE_SOURCE_DIR})
