# Registers a test program's tests with CTest in batches; CTest includes this before the tests
# run (kavro_test's include file), so it runs in CTest itself and starts no process but the
# listing of a program built since the last run.
#
# A batch is one CTest entry that starts the program once and runs each of its tests in a
# process of its own forked from it (the program's --kavro-each), so the libraries are loaded
# and the application made once per batch, not once per test. Batches are planned from each
# test's last time in milliseconds, which the program appends to the times file: tests are
# taken in the program's order and a batch closes before it would pass the target time, so
# the longest batch stays short; CTest, given each batch's planned time as its cost, starts the
# longest first. A test with no time yet takes the typical time of its suite's tests that the
# source tree keeps (tests/batchtimes, written by scripts/batchtimes); a test of a suite not
# listed there counts as an ordinary one, but an instance of a test run over a table of cases
# as half a batch: the long tests, walks over every step of a save or a run, are such
# instances, and a fresh build's first run would otherwise batch them together. Each batch is named after its program and its suites, so `ctest -R <suite>` runs
# the batches that hold that suite. With KAVRO_TEST_BATCHES=off in CTest's environment, each
# test is an entry of its own instead, named Suite.Test and run by a start of the program of
# its own (`KAVRO_TEST_BATCHES=off ctest -R Suite.Test` runs one test).

set(_KAVRO_BATCH_TARGET_MS 8000)
set(_KAVRO_UNKNOWN_TEST_MS 1000)

# Writes the program's listing of its tests into the list file when the program is newer.
# The build does it as each test program is linked (cmake -P this file with KAVRO_LIST_PROGRAM,
# KAVRO_LIST_FILE and KAVRO_LIST_DIR), beside the rest of the build, so that CTest finds every
# listing made and does not start each program in turn before the first test runs.
function(kavro_list_tests program listfile workdir)
  if(EXISTS "${listfile}" AND NOT "${program}" IS_NEWER_THAN "${listfile}")
    return()
  endif()
  get_filename_component(label "${program}" NAME)
  if(NOT DEFINED ENV{QT_QPA_PLATFORM})
    set(ENV{QT_QPA_PLATFORM} offscreen)
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${workdir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${label} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  file(WRITE "${listfile}" "${listing}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED KAVRO_LIST_PROGRAM)
  kavro_list_tests("${KAVRO_LIST_PROGRAM}" "${KAVRO_LIST_FILE}" "${KAVRO_LIST_DIR}")
  return()
endif()

function(kavro_test_batches program listfile timesfile workdir seeddir)
  get_filename_component(label "${program}" NAME)
  kavro_list_tests("${program}" "${listfile}" "${workdir}")

  # The listing: "Suite." lines, each followed by its "  Test" lines; comments after '#'.
  file(READ "${listfile}" listing)
  string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(tests)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([^ ]+)")
      set(test "${CMAKE_MATCH_1}")
      if(suite AND NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
        list(APPEND tests "${suite}.${test}")
      endif()
    elseif(line MATCHES "^([^ ]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(environment "QT_QPA_PLATFORM=offscreen;KAVRO_TEST_TIMES=${timesfile}")
  if("$ENV{KAVRO_TEST_BATCHES}" MATCHES "^(off|OFF|0|no)$")
    foreach(test IN LISTS tests)
      add_test("${test}" "${program}" "--gtest_filter=${test}")
      set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${workdir}" LABELS "${label}"
                           SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ENVIRONMENT "${environment}")
    endforeach()
    return()
  endif()

  # The last time of each test still in the program; the file keeps only those.
  set(kept "")
  if(EXISTS "${timesfile}")
    file(STRINGS "${timesfile}" records)
    foreach(record IN LISTS records)
      if(record MATCHES "^([^ ]+) ([0-9]+)$")
        set("ms_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    foreach(test IN LISTS tests)
      if(DEFINED "ms_${test}")
        string(APPEND kept "${test} ${ms_${test}}\n")
      endif()
    endforeach()
    file(WRITE "${timesfile}" "${kept}")
  endif()

  # A test with no time of its own yet takes its suite's typical time, as the source tree
  # keeps them (scripts/batchtimes), so a fresh build's first run is planned as later runs are.
  if(EXISTS "${seeddir}/${label}.txt")
    file(STRINGS "${seeddir}/${label}.txt" records)
    foreach(record IN LISTS records)
      if(record MATCHES "^([^ ]+) ([0-9]+)$")
        set("suite_ms_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()

  set(batch)
  set(cost 0)
  set(count 0)
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "\\.[^.]*$" "" test_suite "${test}")
    if(DEFINED "ms_${test}")
      set(ms "${ms_${test}}")
    elseif(DEFINED "suite_ms_${test_suite}")
      set(ms "${suite_ms_${test_suite}}")
    elseif(test MATCHES "\\.[^.]*/")
      math(EXPR ms "${_KAVRO_BATCH_TARGET_MS} / 2")
    else()
      set(ms ${_KAVRO_UNKNOWN_TEST_MS})
    endif()
    math(EXPR next "${cost} + ${ms}")
    if(batch AND next GREATER _KAVRO_BATCH_TARGET_MS)
      _kavro_add_batch()
      set(next ${ms})
    endif()
    list(APPEND batch "${test}")
    set(cost ${next})
  endforeach()
  if(batch)
    _kavro_add_batch()
  endif()
endfunction()

# One batch of kavro_test_batches: named after its program and its suites.
macro(_kavro_add_batch)
  set(suites)
  foreach(member IN LISTS batch)
    string(REGEX REPLACE "\\.[^.]*$" "" member_suite "${member}")
    list(APPEND suites "${member_suite}")
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(JOIN suites " " name)
  set(name "${label}: ${name}")
  math(EXPR count "${count} + 1")
  if(DEFINED "used_${name}")
    set(name "${name} #${count}")
  endif()
  set("used_${name}" 1)
  list(JOIN batch ":" each)
  math(EXPR seconds "${cost} / 1000 + 1")
  add_test("${name}" "${program}" "--kavro-each=${each}")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${workdir}" COST ${seconds} LABELS "${label}"
                       ENVIRONMENT "${environment}")
  set(batch)
endmacro()
