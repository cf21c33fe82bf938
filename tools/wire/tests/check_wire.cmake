# Runs the wire tool over a capture and compares its output and exit status.
execute_process(COMMAND ${WIRE} response
    INPUT_FILE ${CAPTURE}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "wire output differs.\n--- got:\n${output}\n--- expected:\n${expected}")
endif()
if(NOT status EQUAL 1)
    message(FATAL_ERROR "wire exit status ${status}, expected 1 (one value is refused)")
endif()
