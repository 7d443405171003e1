# Turns the scrambler's settings file (RaKeyTable.txt) into RaKeyTable.inc in
# the build tree, which suitedata/RaKeyTable.cpp includes. CMake runs again
# when the settings file changes.
set(QX_RA_KEY_TABLE_FILE ${CMAKE_CURRENT_LIST_DIR}/RaKeyTable.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QX_RA_KEY_TABLE_FILE})

file(STRINGS ${QX_RA_KEY_TABLE_FILE} qx_ra_lines)
set(qx_ra_seed "")
set(qx_ra_table "")
foreach(line IN LISTS qx_ra_lines)
  if(line MATCHES "^seed ([0-9]+)$")
    set(qx_ra_seed ${CMAKE_MATCH_1})
  elseif(line MATCHES "^table ([!-~]+)$")
    string(APPEND qx_ra_table "${CMAKE_MATCH_1}")
  elseif(NOT line MATCHES "^#" AND NOT line STREQUAL "")
    message(FATAL_ERROR "${QX_RA_KEY_TABLE_FILE}: unexpected line: ${line}")
  endif()
endforeach()
string(LENGTH "${qx_ra_table}" qx_ra_length)
if(NOT qx_ra_length EQUAL 992 OR qx_ra_seed STREQUAL "")
  message(FATAL_ERROR "${QX_RA_KEY_TABLE_FILE}: needs a seed and 992 table characters (has ${qx_ra_length})")
endif()
if(qx_ra_table MATCHES "[\"\\\\?#]")
  message(FATAL_ERROR "${QX_RA_KEY_TABLE_FILE}: the table holds a character it must not")
endif()

set(QX_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(qx_ra_text "// Made by the build from suitedata/RaKeyTable.txt; edit that file.\n")
string(APPEND qx_ra_text "#define QX_RA_SCRAMBLE_SEED ${qx_ra_seed}u\n")
string(APPEND qx_ra_text "#define QX_RA_KEY_TABLE \"${qx_ra_table}\"\n")
# Copied into place only when it changes, so that an unrelated reconfiguration
# rebuilds nothing (the table's characters are not substituted).
file(WRITE ${QX_GENERATED_DIR}/RaKeyTable.inc.new "${qx_ra_text}")
configure_file(${QX_GENERATED_DIR}/RaKeyTable.inc.new ${QX_GENERATED_DIR}/suitedata/RaKeyTable.inc COPYONLY)
