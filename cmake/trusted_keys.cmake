# The installer's built-in keys: setup/trust/trusted_keys.cpp.in filled in from .pub files.
# Included by setup/CMakeLists.txt for the development builds (at configure time); run as a script
# at build time for the release exe, whose keys scripts/release.sh lists one .pub file a line:
#   cmake -DKEY_LIST=FILE -DOUT=FILE -P cmake/trusted_keys.cmake
set(PARVEL_TRUSTED_KEYS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../setup/trust/trusted_keys.cpp.in)
# The test keys' private halves and passphrases lie in this repository: an exe that trusts the id
# or the point of one, from whichever file, is a development build and says so in every record.
file(GLOB PARVEL_TEST_KEY_FILES ${CMAKE_CURRENT_LIST_DIR}/../tests/keys/*.pub)

# parvel_write_trusted_keys(OUT KEY_FILES ASK_DEFAULT): OUT holds the keys of KEY_FILES (a list of
# .pub files; empty: a build without keys); ASK_DEFAULT (true/false) whether a package without a
# signature file is asked about.
function(parvel_write_trusted_keys out key_files ask_default)
    set(test_key_ids "")
    set(test_key_points "")
    foreach(test_key_file IN LISTS PARVEL_TEST_KEY_FILES)
        file(READ ${test_key_file} test_key_line)
        string(REGEX MATCH "^parvel-p256 ([0-9A-F]+) ([A-Za-z0-9+/]+=*)" test_key_line "${test_key_line}")
        list(APPEND test_key_ids ${CMAKE_MATCH_1})
        list(APPEND test_key_points ${CMAKE_MATCH_2})
    endforeach()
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
        # The record names the first test key built in.
        list(FIND test_key_ids "${CMAKE_MATCH_1}" by_id)
        list(FIND test_key_points "${CMAKE_MATCH_2}" by_point)
        if(PARVEL_TEST_KEY_ID STREQUAL "" AND (by_id GREATER -1 OR by_point GREATER -1))
            if(by_id GREATER -1)
                list(GET test_key_ids ${by_id} PARVEL_TEST_KEY_ID)
            else()
                list(GET test_key_ids ${by_point} PARVEL_TEST_KEY_ID)
            endif()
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
