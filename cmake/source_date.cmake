# The build's date, for the dates that tools write into a program (the PE
# header's time stamp): SOURCE_DATE_EPOCH when the environment gives it, else
# the time of the commit checked out. A target of every build writes it into
# source_date_epoch in the build folder, touching the file only when the date
# changes, so that a program relinks when the commit does and not otherwise.
set(VASK_SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
add_custom_target(vask_source_date
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${VASK_SOURCE_DATE_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/write_source_date.cmake
  BYPRODUCTS ${VASK_SOURCE_DATE_FILE}
  VERBATIM)

# vask_link_at_source_date(TARGET): TARGET links with SOURCE_DATE_EPOCH set
# to the build's date, and again when that date changes.
function(vask_link_at_source_date target)
  add_dependencies(${target} vask_source_date)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VASK_SOURCE_DATE_FILE})
  set_target_properties(${target} PROPERTIES
    CXX_LINKER_LAUNCHER "sh;${CMAKE_SOURCE_DIR}/cmake/at-source-date;${VASK_SOURCE_DATE_FILE}")
endfunction()
