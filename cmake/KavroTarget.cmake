# kavro_library(<name> FOLDERS <dirs> [DEPENDS <kavro targets>] [LIBS <other libraries>])
#
# Declares the library of a source folder. Every .cpp/.h directly in the folders belongs
# to it (a subfolder is a target of its own). Units of two subsystems that call each other
# both ways share one target (FOLDERS lists both) rather than forming a cycle. The DEPENDS list is the layer
# graph: configuring fails when a source includes a header from a Kavro folder that is
# not among the target's own folder and the folders of its DEPENDS (transitively).
#
# What keeps the build cheap, each measured with scripts/buildcost:
# - one precompiled header, built once by kavro_pch and reused by every target; it holds
#   only the headers most units include, so every target is compiled with the same flags
#   and definitions that matter to it (QT_CORE_LIB, -fPIC);
# - units compiled in batches (KAVRO_UNITY), names in anonymous namespaces unique per target;
# - moc only for targets with a Q_OBJECT header, without waiting for the libraries linked,
#   so the layers compile side by side and only their links follow the graph.

option(KAVRO_UNITY "Compile the units of each target in batches; off compiles each unit on its own, which checks that it includes what it uses" ON)
set(KAVRO_UNITY_BATCH 8 CACHE STRING "Units per batch of a unity build")

set(KAVRO_PCH_HEADERS
  <algorithm> <array> <cstdint> <functional> <memory> <string> <vector>
  <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

# Executables compile position-independent code as the libraries do, so that they can share
# the one precompiled header; they are still linked as position-independent executables.
set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

add_library(kavro_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeader.cpp)
target_link_libraries(kavro_pch PRIVATE Qt6::Core)
target_precompile_headers(kavro_pch PRIVATE ${KAVRO_PCH_HEADERS})

# The build settings every compiled Kavro target shares.
function(_kavro_compile_settings name)
  target_precompile_headers(${name} REUSE_FROM kavro_pch)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${KAVRO_UNITY}
    UNITY_BUILD_BATCH_SIZE ${KAVRO_UNITY_BATCH})
  if(KAVRO_UNITY)
    # A unit included into a batch is no longer the main file, so GCC would warn about every
    # private class that holds a type of the unit's anonymous namespace.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(_srcs ${name} SOURCES)
  foreach(_src IN LISTS _srcs)
    if(_src MATCHES "\\.h$")
      file(STRINGS ${_src} _qobject REGEX "Q_OBJECT|Q_GADGET")
      if(_qobject)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        break()
      endif()
    endif()
  endforeach()
endfunction()

# Folders (relative to the source root) that hold Kavro headers.
set(KAVRO_TOP_FOLDERS platform office foundation components network netdb shell diagram
    elementforms library libraryforms studies protection transient harmonics arcflash
    interchange companions blox tools engines apps)

function(_kavro_check_includes name folder allowed)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(_src IN LISTS _srcs)
    file(STRINGS ${_src} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_inc IN LISTS _incs)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _path "${_inc}")
      string(REGEX MATCH "^[^/]+" _top "${_path}")
      if(NOT _top IN_LIST KAVRO_TOP_FOLDERS)
        continue()
      endif()
      get_filename_component(_dir "${_path}" DIRECTORY)
      set(_ok FALSE)
      foreach(_a IN LISTS allowed)
        if(_dir STREQUAL _a)
          set(_ok TRUE)
        endif()
      endforeach()
      if(NOT _ok)
        message(FATAL_ERROR "${_src}: includes \"${_path}\", which ${name} does not depend on")
      endif()
    endforeach()
  endforeach()
endfunction()

function(kavro_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS;LIBS" ${ARGN})
  set(_srcs)
  foreach(_f IN LISTS ARG_FOLDERS)
    file(GLOB _fs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_f}/*.cpp ${CMAKE_SOURCE_DIR}/${_f}/*.h)
    list(APPEND _srcs ${_fs})
  endforeach()
  # The folders this target may include from: its own and those of its dependencies.
  set(_allowed ${ARG_FOLDERS})
  foreach(_d IN LISTS ARG_DEPENDS)
    get_property(_df TARGET ${_d} PROPERTY KAVRO_ALLOWED)
    list(APPEND _allowed ${_df})
  endforeach()
  list(REMOVE_DUPLICATES _allowed)
  if(NOT _srcs MATCHES "\\.cpp")
    # A layer whose units are not written yet still takes its place in the graph.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_LIBS})
  else()
    add_library(${name} SHARED ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    _kavro_compile_settings(${name})
  endif()
  set_property(TARGET ${name} PROPERTY KAVRO_ALLOWED ${_allowed})
  foreach(_f IN LISTS ARG_FOLDERS)
    _kavro_check_includes(${name} ${_f} "${_allowed}")
  endforeach()
endfunction()

# kavro_test(<name> FOLDERS <test dirs> DEPENDS <targets>)
# One test program per tested library; every test in it is registered with CTest.
function(kavro_test name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS" ${ARGN})
  set(_srcs)
  foreach(_f IN LISTS ARG_FOLDERS)
    file(GLOB _fs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_f}/*.cpp ${CMAKE_SOURCE_DIR}/${_f}/*.h)
    list(APPEND _srcs ${_fs})
  endforeach()
  if(NOT _srcs MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} kavro_testsupport GTest::gtest GTest::gmock)
  _kavro_compile_settings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# kavro_bench(<name> SOURCES <files> DEPENDS <targets>)
function(kavro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  _kavro_compile_settings(${name})
endfunction()
