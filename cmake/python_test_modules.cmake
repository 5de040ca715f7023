# archset_python_with_test_modules(RESULT CANDIDATE): a find_program
# VALIDATOR that takes only a python3 with pexpect and pyte, through which
# the end-to-end tests drive a terminal (or wine in one) and read it back.
function(archset_python_with_test_modules result candidate)
  execute_process(COMMAND ${candidate} -c "import pexpect, pyte"
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
