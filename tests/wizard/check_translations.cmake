# Runs lupdate over the wizard's sources into a copy of the English .ts and
# fails when any text is new, unfinished or no longer in the sources.
set(ts ${SOURCE_DIR}/translations/html-convertor_en.ts)
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${ts} ${WORK_DIR}/check_en.ts)
execute_process(
  COMMAND ${LUPDATE} -locations none -extensions cpp,h,ui
    ${SOURCE_DIR}/wizard ${SOURCE_DIR}/resources/forms -ts ${WORK_DIR}/check_en.ts
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${out}")
endif()
file(READ ${WORK_DIR}/check_en.ts content)
string(REGEX MATCHALL "<source>[^<]*</source>[^<]*<translation type=\"(unfinished|vanished|obsolete)\"" bad "${content}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "translations/html-convertor_en.ts is not complete "
    "(cmake --build build --target update_translations, then translate):\n${bad}")
endif()
message(STATUS "every wizard text has its English")
