# Builds, verifies and lists a package with the Windows build of txepack under Wine, has a build
# refused that would write two targets onto one file, then runs the output rules and extract
# against existing names (output_rules.sh).
# -DEMULATOR=... -DTXEPACK=... -DDATA=... -DWORK=... -DRULES=...
file(MAKE_DIRECTORY ${WORK})
function(run_txepack step expected_result)
    execute_process(COMMAND ${EMULATOR} ${TXEPACK} ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message(STATUS "txepack ${step}: ${result}\n${output}${errors}")
    if(NOT result EQUAL expected_result)
        message(FATAL_ERROR "txepack ${step} ended with ${result} under Wine, not ${expected_result}")
    endif()
    set(output "${output}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

run_txepack(build 0 build ${DATA}/wine.manifest -o ${WORK}/wine.txe)
run_txepack(verify 0 verify ${WORK}/wine.txe)
string(REGEX MATCH "files=1 bytes=[0-9]+ result=ok\r?\n$" summary "${output}")
if(NOT summary)
    message(FATAL_ERROR "verify's last line is not its summary")
endif()
run_txepack(list 0 list ${WORK}/wine.txe)
string(FIND "${output}" "Wine-Test für Parvel" title_at)
if(title_at LESS 0)
    message(FATAL_ERROR "the title did not come back through the ANSI code page")
endif()

file(READ ${WORK}/wine.txe before HEX)
run_txepack(refused-build 1 build ${DATA}/one_file.manifest -o ${WORK}/wine.txe)
string(FIND "${errors}" "targets 1 and 3: \"C:\\RQ5\\Größe.txt\" and \"c:/RQ5/größe.txt.\" are one file on Windows"
       message_at)
if(message_at LESS 0)
    message(FATAL_ERROR "the refusal does not name both targets")
endif()
file(READ ${WORK}/wine.txe after HEX)
file(GLOB parts ${WORK}/*.part)
if(NOT before STREQUAL after OR parts)
    message(FATAL_ERROR "a refused build changed the package or left its temporary file")
endif()

execute_process(COMMAND bash ${RULES} wine ${WORK}/rules ${EMULATOR} ${TXEPACK} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "output rules:\n${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the output rules were not kept under Wine")
endif()
