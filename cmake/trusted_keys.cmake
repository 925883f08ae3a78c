# The installer's built-in keys: setup/trust/trusted_keys.cpp.in filled in from .pub files.
# Included by setup/CMakeLists.txt for the development builds (at configure time); run as a script
# at build time for the release exe, whose keys scripts/release.sh lists one .pub file a line:
#   cmake -DKEY_LIST=FILE -DOUT=FILE -P cmake/trusted_keys.cmake
set(PARVEL_TRUSTED_KEYS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../setup/trust/trusted_keys.cpp.in)
# The test key's private half and passphrase lie in this repository: an exe that trusts its id or
# its point, from whichever file, is a development build and says so in every record.
set(PARVEL_TEST_KEY_FILE ${CMAKE_CURRENT_LIST_DIR}/../tests/keys/parvel-TEST-ONLY-key.pub)

# parvel_write_trusted_keys(OUT KEY_FILES ASK_DEFAULT): OUT holds the keys of KEY_FILES (a list of
# .pub files; empty: a build without keys); ASK_DEFAULT (true/false) whether a package without a
# signature file is asked about.
function(parvel_write_trusted_keys out key_files ask_default)
    file(READ ${PARVEL_TEST_KEY_FILE} test_key_line)
    string(REGEX MATCH "^parvel-p256 ([0-9A-F]+) ([A-Za-z0-9+/]+=*)" test_key_line "${test_key_line}")
    set(test_key_id ${CMAKE_MATCH_1})
    set(test_key_point ${CMAKE_MATCH_2})
    set(PARVEL_TEST_KEY_ID "")
    set(PARVEL_KEY_LINES "")
    set(PARVEL_KEY_COUNT 0)
    foreach(key_file IN LISTS key_files)
        if(NOT EXISTS ${key_file})
            message(FATAL_ERROR "PARVEL_TRUSTED_KEYS names ${key_file}, which does not exist")
        endif()
        file(READ ${key_file} key_line)
        string(REGEX REPLACE "\r?\n$" "" key_line "${key_line}")
        if(NOT key_line MATCHES "^parvel-p256 [0-9A-F]+ [A-Za-z0-9+/]+=*$")
            message(FATAL_ERROR "${key_file} is no public key file (one line: parvel-p256 ID BASE64)")
        endif()
        string(REGEX MATCH "^parvel-p256 ([0-9A-F]+) ([A-Za-z0-9+/]+=*)" key_fields "${key_line}")
        if(CMAKE_MATCH_1 STREQUAL test_key_id OR CMAKE_MATCH_2 STREQUAL test_key_point)
            set(PARVEL_TEST_KEY_ID ${test_key_id})
        endif()
        string(APPEND PARVEL_KEY_LINES "\n    \"${key_line}\",")
        math(EXPR PARVEL_KEY_COUNT "${PARVEL_KEY_COUNT} + 1")
    endforeach()
    if(PARVEL_KEY_COUNT GREATER 0)
        string(APPEND PARVEL_KEY_LINES "\n")
    endif()
    set(PARVEL_ASK_DEFAULT ${ask_default})
    configure_file(${PARVEL_TRUSTED_KEYS_TEMPLATE} ${out} @ONLY)
endfunction()

# A release refuses packages without a signature file.
if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT KEY_LIST OR NOT OUT)
        message(FATAL_ERROR "usage: cmake -DKEY_LIST=FILE -DOUT=FILE -P trusted_keys.cmake")
    endif()
    file(STRINGS ${KEY_LIST} release_keys)
    if(NOT release_keys)
        message(FATAL_ERROR "${KEY_LIST} names no key: a release needs the maker's .pub files")
    endif()
    parvel_write_trusted_keys(${OUT} "${release_keys}" false)
endif()
