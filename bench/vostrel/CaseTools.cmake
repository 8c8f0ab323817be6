# The MATPOWER case reader, generated networks, element records and solved load-flow blocks: tools
# of the engine benchmarks and of the engines' tests, included by both (the tests may be built
# without the benchmarks), defined once.
include_guard(GLOBAL)
add_library(vostrel_casetools STATIC ${CMAKE_SOURCE_DIR}/bench/vostrel/MatpowerCase.cpp
            ${CMAKE_SOURCE_DIR}/bench/vostrel/GeneratedNetwork.cpp ${CMAKE_SOURCE_DIR}/bench/vostrel/LoadFlowRecords.cpp
            ${CMAKE_SOURCE_DIR}/bench/vostrel/SolvedBlock.cpp)
target_link_libraries(vostrel_casetools PUBLIC vostrel_core vostrel)
target_include_directories(vostrel_casetools PUBLIC ${CMAKE_SOURCE_DIR})
