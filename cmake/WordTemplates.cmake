# The product's Word templates are zipped at build time from their package parts in data/.
# kavro_word_template(<output .dotx> <folder of parts> [DOCUMENT <document.xml>] [COMMENT <text>])
# With DOCUMENT the folder holds the parts several templates share, and the template takes
# that document as its word/document.xml; without it the folder holds the whole package.
set(KAVRO_WORD_TEMPLATE_PARTS "[Content_Types].xml" _rels/.rels word/styles.xml word/_rels/document.xml.rels
    word/document.xml)
function(kavro_word_template output parts)
  cmake_parse_arguments(ARG "" "DOCUMENT;COMMENT" "" ${ARGN})
  get_filename_component(_folder ${output} DIRECTORY)
  get_filename_component(_name ${output} NAME_WE)
  set(_deps ${KAVRO_WORD_TEMPLATE_PARTS})
  if(ARG_DOCUMENT)
    list(REMOVE_ITEM _deps word/document.xml)
    list(TRANSFORM _deps PREPEND ${parts}/)
    set(_stage ${CMAKE_BINARY_DIR}/data/template-stage/${_name})
    file(MAKE_DIRECTORY ${_stage})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${parts} ${_stage}
      COMMAND ${CMAKE_COMMAND} -E copy ${ARG_DOCUMENT} ${_stage}/word/document.xml
      COMMAND ${CMAKE_COMMAND} -E tar cf ${output} --format=zip ${KAVRO_WORD_TEMPLATE_PARTS}
      WORKING_DIRECTORY ${_stage}
      DEPENDS ${_deps} ${ARG_DOCUMENT}
      COMMENT "${ARG_COMMENT}"
      VERBATIM)
  else()
    list(TRANSFORM _deps PREPEND ${parts}/)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
      COMMAND ${CMAKE_COMMAND} -E tar cf ${output} --format=zip ${KAVRO_WORD_TEMPLATE_PARTS}
      WORKING_DIRECTORY ${parts}
      DEPENDS ${_deps}
      COMMENT "${ARG_COMMENT}"
      VERBATIM)
  endif()
endfunction()

# The product's workbook templates, zipped likewise from a folder holding the whole package of
# one sheet. kavro_workbook_template(<output> <folder of parts> [COMMENT <text>])
set(KAVRO_WORKBOOK_TEMPLATE_PARTS "[Content_Types].xml" _rels/.rels xl/workbook.xml xl/_rels/workbook.xml.rels
    xl/worksheets/sheet1.xml)
function(kavro_workbook_template output parts)
  cmake_parse_arguments(ARG "" "COMMENT" "" ${ARGN})
  get_filename_component(_folder ${output} DIRECTORY)
  list(TRANSFORM KAVRO_WORKBOOK_TEMPLATE_PARTS PREPEND ${parts}/ OUTPUT_VARIABLE _deps)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${output} --format=zip ${KAVRO_WORKBOOK_TEMPLATE_PARTS}
    WORKING_DIRECTORY ${parts}
    DEPENDS ${_deps}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
endfunction()
