# cmake -DSOURCE_DIR=... -DOUT=FILE -P write_source_date.cmake: writes the
# build's date (seconds since 1970) into FILE, leaving FILE alone when it
# holds that date already.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(epoch "")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no build date: the sources are not a git checkout; set SOURCE_DATE_EPOCH")
endif()
file(WRITE ${OUT}.new "${epoch}\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
