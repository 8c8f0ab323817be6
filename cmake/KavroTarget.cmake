# The helpers that declare every Kavro target: kavro_library (a library of units, below),
# kavro_program (a program or a module loaded by name), kavro_test and kavro_bench. The
# DEPENDS lists are the layer graph: configuring fails when a unit includes a Kavro header
# that is neither its target's own nor one of its direct dependencies' (or of what those
# depend on publicly), naming the unit, the header and the target that declares it, and
# when a unit includes a Qt header of a module its target does not link. A target declared
# MODEL is part of the model: it links Qt Core (and Gui where it paints) and no widgets,
# neither itself nor through anything beneath it, so a widget include there, or a dependency
# that brings widgets, stops the build.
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

# Off, the same headers are included ahead of each unit without being precompiled: a build
# whose compiles must hit the compiler cache from any folder (clang's precompiled header
# names the folder it was built in).
option(KAVRO_PCH "Compile the common headers once into a precompiled header" ON)
if(KAVRO_PCH)
  add_library(kavro_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeader.cpp)
  target_link_libraries(kavro_pch PRIVATE Qt6::Core)
  target_precompile_headers(kavro_pch PRIVATE ${KAVRO_PCH_HEADERS})
else()
  set(_kavro_common_headers "/* generated: the headers every unit that links Qt sees first */\n")
  foreach(_header IN LISTS KAVRO_PCH_HEADERS)
    string(APPEND _kavro_common_headers "#include ${_header}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kavro_common_headers.h CONTENT "${_kavro_common_headers}")
endif()

# The batches of a unity build: each a generated unit that includes KAVRO_UNITY_BATCH of the
# target's units, in their order, by their paths from the source root, so that the batch's
# text is the same in every checkout and the compiler cache serves one checkout's objects to
# the next (CMake's own batches name each unit by its absolute path). A unit marked
# SKIP_UNITY_BUILD_INCLUSION, generated or outside the tree is compiled on its own. The
# batched units leave the target's sources (not only marked as headers, which would hold for
# every target of the folder that compiles the same unit).
function(_kavro_unity_batches name)
  get_target_property(_srcs ${name} SOURCES)
  get_target_property(_bin ${name} BINARY_DIR)
  set(_dir ${_bin}/${name}.unity)
  set(_kept)
  set(_batches)
  set(_text)
  set(_count 0)
  foreach(_src IN LISTS _srcs)
    set(_batched FALSE)
    if(_src MATCHES "\\.cpp$" AND NOT _src MATCHES "^\\$<")
      get_source_file_property(_skip ${_src} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(_generated ${_src} GENERATED)
      get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_abs})
      if(NOT _skip AND NOT _generated AND NOT _rel MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE ${_rel})
        set(_batched TRUE)
      endif()
    endif()
    if(NOT _batched)
      list(APPEND _kept ${_src})
      continue()
    endif()
    string(APPEND _text "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    if(_count EQUAL KAVRO_UNITY_BATCH)
      _kavro_unity_write(${name} _batches ${_dir} "${_text}")
      set(_text)
      set(_count 0)
    endif()
  endforeach()
  if(_count GREATER 0)
    _kavro_unity_write(${name} _batches ${_dir} "${_text}")
  endif()
  set_property(TARGET ${name} PROPERTY SOURCES ${_kept} ${_batches})
endfunction()

# Writes the next batch of a target (its text written only when it changes, so that a new
# configuring compiles nothing again) and adds it to the list named by batches.
function(_kavro_unity_write name batches dir text)
  list(LENGTH ${batches} _n)
  set(_file ${dir}/unity_${_n}.cxx)
  file(CONFIGURE OUTPUT ${_file} CONTENT "/* generated: a batch of ${name}'s units */\n${text}" @ONLY)
  list(APPEND ${batches} ${_file})
  set(${batches} ${${batches}} PARENT_SCOPE)
endfunction()

# The build settings every compiled Kavro target shares; a target that links no Qt (the
# second argument, the Qt modules it links, given and empty) takes no precompiled header.
function(_kavro_compile_settings name)
  if((ARGC EQUAL 1 OR ARGV1) AND KAVRO_PCH)
    target_precompile_headers(${name} REUSE_FROM kavro_pch)
  elseif(ARGC EQUAL 1 OR ARGV1)
    target_compile_options(${name} PRIVATE "SHELL:-include ${CMAKE_BINARY_DIR}/kavro_common_headers.h")
  endif()
  if(KAVRO_UNITY)
    # A unit included into a batch is no longer the main file, so GCC would warn about every
    # private class that holds a type of the unit's anonymous namespace.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    # The batches are made once the folder's list file has set its units' properties.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _kavro_unity_batches [[${name}]])")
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

# The units (path stems relative to the source root) as the files that exist of each.
function(_kavro_unit_files out)
  set(_files)
  foreach(_u IN LISTS ARGN)
    foreach(_ext .h .cpp)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${_u}${_ext})
        list(APPEND _files ${CMAKE_SOURCE_DIR}/${_u}${_ext})
      endif()
    endforeach()
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# The files of a target: every .cpp/.h directly in the folders but the excluded units, and
# the single units added.
function(_kavro_target_files out folders excluded units)
  set(_srcs)
  foreach(_f IN LISTS folders)
    file(GLOB _fs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_f}/*.cpp ${CMAKE_SOURCE_DIR}/${_f}/*.h)
    list(APPEND _srcs ${_fs})
  endforeach()
  if(excluded)
    _kavro_unit_files(_excluded ${excluded})
    list(REMOVE_ITEM _srcs ${_excluded})
  endif()
  _kavro_unit_files(_units ${units})
  list(APPEND _srcs ${_units})
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# Records name as the target that declares each header among the files, so that an include
# names the target it reaches.
function(kavro_declare_headers name)
  foreach(_f IN LISTS ARGN)
    if(_f MATCHES "\\.h$")
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_f})
      set_property(GLOBAL PROPERTY KAVRO_OWNER_${_rel} ${name})
    endif()
  endforeach()
endfunction()

# The Qt modules the libraries bring, with those they stand on (Widgets brings Gui and Core).
function(_kavro_qt_closure out)
  set(_mods)
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(NOT _lib MATCHES "^Qt6?::([A-Za-z]+)$" OR CMAKE_MATCH_1 IN_LIST _mods)
      continue()
    endif()
    list(APPEND _mods ${CMAKE_MATCH_1})
    if(TARGET ${_lib})
      get_target_property(_under ${_lib} INTERFACE_LINK_LIBRARIES)
      if(_under)
        list(APPEND _todo ${_under})
      endif()
    endif()
  endwhile()
  set(${out} ${_mods} PARENT_SCOPE)
endfunction()

# Which Qt modules hold each Qt class header (<QWidget>: Widgets), so that a unit's Qt
# includes are checked against the Qt modules its target links.
function(_kavro_map_qt_headers)
  get_target_property(_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_d IN LISTS _dirs)
    if(_d MATCHES "/QtCore$")
      get_filename_component(_root ${_d} DIRECTORY)
    endif()
  endforeach()
  file(GLOB _moduledirs LIST_DIRECTORIES true ${_root}/Qt*)
  foreach(_md IN LISTS _moduledirs)
    get_filename_component(_module ${_md} NAME)
    string(SUBSTRING ${_module} 2 -1 _module)
    file(GLOB _headers RELATIVE ${_md} ${_md}/Q*)
    foreach(_h IN LISTS _headers)
      set_property(GLOBAL APPEND PROPERTY KAVRO_QT_HEADER_${_h} ${_module})
    endforeach()
  endforeach()
endfunction()
_kavro_map_qt_headers()

# The Qt modules a unit of a target may include from: its own libraries' and those its
# dependencies pass on.
function(_kavro_qt_reach out deps libs)
  set(_libs ${libs})
  foreach(_d IN LISTS deps)
    get_property(_dq TARGET ${_d} PROPERTY KAVRO_QT)
    list(TRANSFORM _dq PREPEND Qt6::)
    list(APPEND _libs ${_dq})
  endforeach()
  _kavro_qt_closure(_mods ${_libs})
  set(${out} ${_mods} PARENT_SCOPE)
endfunction()

# Checks that every Kavro header the files include is the target's own or a header of one of
# its direct dependencies or of what those depend on publicly; a header of a dependency's
# dependency that is only private is out of reach. Returns in out_public the direct
# dependencies the target's own headers include from: they are public, the rest private.
function(_kavro_check_includes name files deps libs out_public)
  _kavro_qt_reach(_qt "${deps}" "${libs}")
  foreach(_d IN LISTS deps)
    set(_via_${_d} ${_d})
    get_property(_pc TARGET ${_d} PROPERTY KAVRO_PUBLIC_CLOSURE)
    foreach(_p IN LISTS _pc)
      if(NOT DEFINED _via_${_p})
        set(_via_${_p} ${_d})
      endif()
    endforeach()
  endforeach()
  set(_public)
  foreach(_src IN LISTS files)
    file(STRINGS ${_src} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(_inc IN LISTS _incs)
      if(_inc MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        _kavro_check_qt_include(${name} ${_src} ${CMAKE_MATCH_1} "${_qt}")
        continue()
      endif()
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _path "${_inc}")
      string(REGEX MATCH "^[^/]+" _top "${_path}")
      if(NOT _top IN_LIST KAVRO_TOP_FOLDERS OR NOT EXISTS ${CMAKE_SOURCE_DIR}/${_path})
        continue()
      endif()
      get_property(_owner GLOBAL PROPERTY KAVRO_OWNER_${_path})
      if(_owner STREQUAL name)
        continue()
      endif()
      if(_owner AND DEFINED _via_${_owner})
        if(_src MATCHES "\\.h$")
          list(APPEND _public ${_via_${_owner}})
        endif()
        continue()
      endif()
      if(NOT _owner)
        message(SEND_ERROR "${_src}: includes \"${_path}\", which no Kavro target declares")
        continue()
      endif()
      message(SEND_ERROR "${_src}: includes \"${_path}\" of ${_owner}, which ${name} depends on neither "
                          "directly nor through a public dependency: add ${_owner} to its DEPENDS, or "
                          "include from a layer it may use")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _public)
  set(${out_public} ${_public} PARENT_SCOPE)
endfunction()

# A Qt header is included only from a module the target links: the model's targets link no
# widgets, so a widget include there stops the configuring that names the unit.
function(_kavro_check_qt_include name src header reach)
  if(header MATCHES "^Qt([A-Za-z]+)/")
    set(_modules ${CMAKE_MATCH_1})
  else()
    get_property(_modules GLOBAL PROPERTY KAVRO_QT_HEADER_${header})
  endif()
  if(NOT _modules)
    return()
  endif()
  foreach(_m IN LISTS _modules)
    if(_m IN_LIST reach)
      return()
    endif()
  endforeach()
  list(GET _modules 0 _m)
  message(SEND_ERROR "${src}: Qt include outside the target's modules: <${header}> is Qt ${_m}, which ${name} "
                     "does not link (a model target links no widgets; a form or widget helper belongs above it)")
endfunction()

# The values a property holds on each of the targets, one list.
function(_kavro_gather out property)
  set(_values)
  foreach(_t IN LISTS ARGN)
    get_property(_v TARGET ${_t} PROPERTY ${property})
    list(APPEND _values ${_v})
  endforeach()
  set(${out} ${_values} PARENT_SCOPE)
endfunction()

# Links name to its dependencies, public or private as its headers need them, and records
# what a user of name reaches through it (KAVRO_PUBLIC_CLOSURE) and everything beneath it
# (KAVRO_CLOSURE, which the test programs link).
function(_kavro_link name scope deps public libs)
  set(_private ${deps})
  if(_public)
    list(REMOVE_ITEM _private ${_public})
  endif()
  _kavro_closure(_all ${deps})
  _kavro_gather(_pc KAVRO_PUBLIC_CLOSURE ${_public})
  list(PREPEND _pc ${_public})
  list(REMOVE_DUPLICATES _pc)
  if(scope STREQUAL "INTERFACE")
    target_link_libraries(${name} INTERFACE ${deps} ${libs})
    set(_pc ${_all})
  else()
    target_link_libraries(${name} PUBLIC ${_public} ${libs} PRIVATE ${_private})
  endif()
  if(scope STREQUAL "INTERFACE")
    _kavro_qt_reach(_qt "${deps}" "${libs}")
  else()
    _kavro_qt_reach(_qt "${_public}" "${libs}")
  endif()
  set_property(TARGET ${name} PROPERTY KAVRO_QT ${_qt})
  # Every Qt module the target links, itself or through anything beneath it.
  _kavro_qt_closure(_linked ${libs})
  _kavro_gather(_beneath KAVRO_QT_LINKED ${deps})
  list(APPEND _linked ${_beneath})
  list(REMOVE_DUPLICATES _linked)
  set_property(TARGET ${name} PROPERTY KAVRO_QT_LINKED ${_linked})
  set_property(TARGET ${name} PROPERTY KAVRO_PUBLIC_CLOSURE ${_pc})
  set_property(TARGET ${name} PROPERTY KAVRO_CLOSURE ${_all})
endfunction()

# A target of the model links no widgets: names the library or the dependency that brings
# them, down to the target beneath that links them itself.
function(_kavro_check_model name deps libs)
  _kavro_qt_closure(_own ${libs})
  if("Widgets" IN_LIST _own)
    message(SEND_ERROR "${name}: a model target links no widgets, but its LIBS bring Qt Widgets: "
                       "the units that need them belong to a target above the model")
  endif()
  foreach(_d IN LISTS deps)
    get_property(_dl TARGET ${_d} PROPERTY KAVRO_QT_LINKED)
    if("Widgets" IN_LIST _dl)
      set(_path ${_d})
      set(_at ${_d})
      set(_found TRUE)
      while(_found)
        set(_found FALSE)
        get_property(_under TARGET ${_at} PROPERTY KAVRO_DEPENDS)
        foreach(_u IN LISTS _under)
          get_property(_ul TARGET ${_u} PROPERTY KAVRO_QT_LINKED)
          if("Widgets" IN_LIST _ul)
            set(_at ${_u})
            string(APPEND _path " -> ${_u}")
            set(_found TRUE)
            break()
          endif()
        endforeach()
      endwhile()
      message(SEND_ERROR "${name}: a model target links no widgets, but it depends on ${_path}, which links "
                         "Qt Widgets: depend on a target beneath the widgets, or move the units that need "
                         "them above the model")
    endif()
  endforeach()
endfunction()

# kavro_library(<name> [MODEL] [STATIC] [HIDDEN] FOLDERS <dirs> [EXCLUDE <units>] [UNITS <units>]
#               [DEPENDS <kavro targets>] [LIBS <other libraries>] [INCLUDES <outside include folders>])
#
# FOLDERS takes every .cpp/.h directly in the folders (a subfolder is a target of its own)
# but the EXCLUDE units; UNITS adds single units (path stems such as foundation/Frm_User),
# so that the units of one folder that need widgets can form a target above those that do not.
# Where units of two folders call each other both ways, they share one target rather than
# form a cycle. DEPENDS is the layer graph; a dependency is public when a header of the target
# includes one of its headers, private otherwise, and a unit may include only headers of
# its own target, of its direct dependencies and of what they depend on publicly. MODEL
# declares the target part of the model, which links no widgets. STATIC builds an archive
# (position-independent, so that a shared library can take it in) instead of a shared library;
# HIDDEN keeps every symbol inside the library but those its code exports by name; INCLUDES
# are the include folders of outside libraries that only the target's own units use. A target
# that links no Qt, itself or beneath, is compiled without the precompiled header, which holds
# Qt's headers.
function(kavro_library name)
  cmake_parse_arguments(ARG "MODEL;STATIC;HIDDEN" "" "FOLDERS;EXCLUDE;UNITS;DEPENDS;LIBS;INCLUDES" ${ARGN})
  _kavro_target_files(_srcs "${ARG_FOLDERS}" "${ARG_EXCLUDE}" "${ARG_UNITS}")
  kavro_declare_headers(${name} ${_srcs})
  _kavro_check_includes(${name} "${_srcs}" "${ARG_DEPENDS}" "${ARG_LIBS}" _public)
  if(NOT _srcs MATCHES "\\.cpp")
    # A layer whose units are not written yet still takes its place in the graph.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    _kavro_link(${name} INTERFACE "${ARG_DEPENDS}" "" "${ARG_LIBS}")
  else()
    if(ARG_STATIC)
      add_library(${name} STATIC ${_srcs})
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
      add_library(${name} SHARED ${_srcs})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARG_INCLUDES)
      target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_HIDDEN)
      set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    _kavro_link(${name} SHARED "${ARG_DEPENDS}" "${_public}" "${ARG_LIBS}")
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    get_property(_qt_linked TARGET ${name} PROPERTY KAVRO_QT_LINKED)
    _kavro_compile_settings(${name} "${_qt_linked}")
  endif()
  set_property(TARGET ${name} PROPERTY KAVRO_DEPENDS ${ARG_DEPENDS})
  if(ARG_MODEL)
    _kavro_check_model(${name} "${ARG_DEPENDS}" "${ARG_LIBS}")
  endif()
endfunction()

# kavro_program(<name> SOURCES <files> [DEPENDS <kavro targets>] [LIBS <other libraries>] [MODULE])
# A program, or with MODULE a library loaded at run time by its file name, held to the same
# include rule as the libraries.
function(kavro_program name)
  cmake_parse_arguments(ARG "MODULE" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  _kavro_check_includes(${name} "${ARG_SOURCES}" "${ARG_DEPENDS}" "${ARG_LIBS}" _public)
  if(ARG_MODULE)
    add_library(${name} MODULE ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# The targets and everything they depend on, which a test or benchmark program links: it
# may reach into every layer beneath what it measures.
function(_kavro_closure out)
  set(_all ${ARGN})
  foreach(_d IN LISTS ARGN)
    get_property(_dc TARGET ${_d} PROPERTY KAVRO_CLOSURE)
    list(APPEND _all ${_dc})
  endforeach()
  list(REMOVE_DUPLICATES _all)
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# kavro_test(<name> FOLDERS <test dirs> [EXCLUDE <units>] [UNITS <units>] DEPENDS <targets>)
# One test program per tested library; its tests are registered with CTest in batches planned
# from their last times (cmake/TestBatches.cmake, run by CTest before the tests), each batch one
# start of the program that runs every test of it in a process of its own. EXCLUDE and
# UNITS split a folder's tests as kavro_library splits a folder's units: the tests of a
# library's forms link the forms, those of its model do not.
function(kavro_test name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;UNITS;DEPENDS" ${ARGN})
  _kavro_target_files(_srcs "${ARG_FOLDERS}" "${ARG_EXCLUDE}" "${ARG_UNITS}")
  if(NOT _srcs MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${_srcs})
  _kavro_closure(_all ${ARG_DEPENDS})
  target_link_libraries(${name} PRIVATE ${_all} kavro_testsupport GTest::gtest GTest::gmock)
  _kavro_compile_settings(${name})
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  file(GENERATE OUTPUT "${_base}_include.cmake" CONTENT "\
if(EXISTS \"$<TARGET_FILE:${name}>\")
  include(\"${_KAVRO_TEST_BATCHES}\")
  kavro_test_batches(\"$<TARGET_FILE:${name}>\" \"${_base}_list.txt\" \"${_base}_times.txt\"
                     \"${CMAKE_CURRENT_BINARY_DIR}\" \"${PROJECT_SOURCE_DIR}/tests/batchtimes\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_include.cmake")
  # The listing CTest plans the batches from, made as the program is linked.
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} "-DKAVRO_LIST_PROGRAM=$<TARGET_FILE:${name}>"
                             "-DKAVRO_LIST_FILE=${_base}_list.txt" "-DKAVRO_LIST_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                             -P "${_KAVRO_TEST_BATCHES}"
                     VERBATIM)
endfunction()

set(_KAVRO_TEST_BATCHES ${CMAKE_CURRENT_LIST_DIR}/TestBatches.cmake)

# kavro_bench(<name> SOURCES <files> DEPENDS <targets>)
function(kavro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _kavro_closure(_all ${ARG_DEPENDS})
  target_link_libraries(${name} PRIVATE ${_all} benchmark::benchmark)
  _kavro_compile_settings(${name})
endfunction()
