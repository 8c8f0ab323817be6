# Where test programs and benchmarks find the source tree's data, the published cases and the
# folder for their pictures. The paths are compiled into one generated unit instead of every
# object's flags, so objects do not name the checkout and the compiler cache serves them to
# every checkout of the tree.
include_guard(GLOBAL)
# The published cases the tests read are kept in tests/data. The benchmarks' large cases lie
# beside the source tree (one level further up from a worktree); where they are not found, the
# benchmarks name the first folder looked in.
find_path(KAVRO_MATPOWER_DATA case9241pegase.m PATHS ${CMAKE_SOURCE_DIR}/../shared/data/matpower
          ${CMAKE_SOURCE_DIR}/../../shared/data/matpower NO_DEFAULT_PATH)
if(NOT KAVRO_MATPOWER_DATA)
  get_filename_component(KAVRO_MATPOWER_DATA ${CMAKE_SOURCE_DIR}/../shared/data/matpower ABSOLUTE)
endif()
set(KAVRO_RENDER_DIR ${CMAKE_BINARY_DIR}/renders)
# The web-service tests' throwaway authority, made by the build (tests/CMakeLists.txt).
set(KAVRO_TEST_AUTHORITY_DIR ${CMAKE_BINARY_DIR}/tests/webauthority CACHE INTERNAL "")
configure_file(${CMAKE_SOURCE_DIR}/tests/support/SourcePaths.cpp.in
               ${CMAKE_BINARY_DIR}/generated/SourcePaths.cpp @ONLY)
add_library(kavro_sourcepaths STATIC ${CMAKE_BINARY_DIR}/generated/SourcePaths.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/SourcePaths.h)
target_include_directories(kavro_sourcepaths PUBLIC ${CMAKE_SOURCE_DIR})
