# SPDX-License-Identifier: Zlib
# Packs the PROGRAMS (the program, the saver and the terminal program) and the DLLs they need, found
# in DIRS, into ZIP, with the EXTRA files (the program's own licences) and the
# NOTICES (the licences of the libraries in them) in licences/. The DLLs found
# nowhere in DIRS are the system's own. Windows matches DLL names without
# regard to case, so this does too.
cmake_minimum_required(VERSION 3.25)

set(available "")
foreach(dir IN LISTS DIRS)
    file(GLOB found ${dir}/*.dll)
    list(APPEND available ${found})
endforeach()
list(REMOVE_DUPLICATES available)

set(queue ${PROGRAMS})
set(dlls "")
while(queue)
    list(POP_FRONT queue file)
    execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" name "${import}")
        string(TOLOWER "${name}" name)
        foreach(dll IN LISTS available)
            get_filename_component(base ${dll} NAME)
            string(TOLOWER "${base}" base)
            if(base STREQUAL name AND NOT dll IN_LIST dlls)
                list(APPEND dlls ${dll})
                list(APPEND queue ${dll})
            endif()
        endforeach()
    endforeach()
endwhile()

get_filename_component(dir ${ZIP} DIRECTORY)
set(stage ${dir}/tevrin-win64)
file(REMOVE_RECURSE ${stage})
file(COPY ${PROGRAMS} ${dlls} DESTINATION ${stage})
file(COPY ${EXTRA} ${NOTICES} DESTINATION ${stage}/licences)
file(REMOVE ${ZIP})
# The same zip from the same files: named in a fixed order, and dated
# SOURCE_DATE_EPOCH when it is set (cmake -E tar reads it).
set(entries ${PROGRAMS} ${dlls})
list(TRANSFORM entries REPLACE ".*/" "tevrin-win64/")
set(notices ${EXTRA} ${NOTICES})
list(TRANSFORM notices REPLACE ".*/" "tevrin-win64/licences/")
list(APPEND entries ${notices})
list(SORT entries)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${entries}
    WORKING_DIRECTORY ${dir}
    COMMAND_ERROR_IS_FATAL ANY)
list(TRANSFORM dlls REPLACE ".*/" "")
list(JOIN dlls " " shipped)
list(TRANSFORM PROGRAMS REPLACE ".*/" "" OUTPUT_VARIABLE programs)
list(JOIN programs " " programs)
message(STATUS "tevrin-win64.zip: ${programs} ${shipped}")
