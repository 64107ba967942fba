# Runs the rooms' include check on one file and passes only when the check stops with the line
# that names it: -DROOM=... -DUSES=... -DFILE=... -DEXPECTED=text -DCHECK=path -DSTAMP=path
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOM=${ROOM} -DUSES=${USES} -DFILES=${FILE} -DSTAMP=${STAMP} -P ${CHECK}
                RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_VARIABLE told)
if(result EQUAL 0)
  message(FATAL_ERROR "the check let ${FILE} through")
endif()
string(FIND "${said}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check stopped without \"${EXPECTED}\": ${said}")
endif()
