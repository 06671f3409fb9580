# SPDX-License-Identifier: Zlib
# Makes MSI, the Windows installer, of the files in STAGE (what the zip
# carries) with wixl: the programs and DLLs into Program Files\Tevrin, the
# screen saver (*.scr) into the system folder, licences/ beside the program.
# SETTINGS (written by cmake/windows-installer.cmake) names the description
# to fill in, the icon, the publisher and the project's address; VERSION is
# the package's version. The same files and SOURCE_DATE_EPOCH give the same
# bytes: the files are dated SOURCE_DATE_EPOCH in the cabinet, and the
# summary information's times and package code are pinned afterwards.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})

# Never to change: installers with it replace each other.
set(upgrade_code BDBAD9EA-8712-4B45-8713-B511A542DB47)
# Codes that stay put from build to build, made from the upgrade code and a name.
function(stable_guid out name)
    string(UUID guid NAMESPACE ${upgrade_code} NAME "${name}" TYPE SHA1 UPPER)
    set(${out} ${guid} PARENT_SCOPE)
endfunction()
stable_guid(PRODUCT_CODE "product ${VERSION}")
stable_guid(SHORTCUT_GUID "component StartMenuShortcut")
set(UPGRADE_CODE ${upgrade_code})

# The files and the icon, copied to be dated SOURCE_DATE_EPOCH (the cabinet
# records each file's modification time) into a folder of their own, where
# wixl finds them by relative names (it takes no absolute ones).
get_filename_component(msi_name ${MSI} NAME_WLE)
get_filename_component(work ${MSI} DIRECTORY)
set(work ${work}/${msi_name})
file(REMOVE_RECURSE ${work})
file(COPY ${STAGE}/ DESTINATION ${work}/files)
file(COPY_FILE ${ICON} ${work}/tevrin.ico)
set(ICON tevrin.ico)
file(GLOB_RECURSE everything RELATIVE ${work}/files ${work}/files/*)
list(SORT everything)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    list(TRANSFORM everything PREPEND ${work}/files/ OUTPUT_VARIABLE paths)
    execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${paths} COMMAND_ERROR_IS_FATAL ANY)
endif()

# One component a file, keyed by it.
set(PROGRAM_FILES "")
set(LICENCE_FILES "")
set(SYSTEM_FILES "")
set(COMPONENT_REFS "")
foreach(file IN LISTS everything)
    get_filename_component(name ${file} NAME)
    get_filename_component(dir ${file} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${file}" id)
    stable_guid(guid "component ${file}")
    set(component "          <Component Id=\"${id}\" Guid=\"${guid}\" Win64=\"yes\">\n")
    string(APPEND component "            <File Id=\"${id}\" Name=\"${name}\" Source=\"files/${file}\" KeyPath=\"yes\"/>\n")
    string(APPEND component "          </Component>\n")
    if(dir STREQUAL "licences")
        string(APPEND LICENCE_FILES "${component}")
    elseif(NOT dir STREQUAL "")
        message(FATAL_ERROR "windows-msi: no place for ${file}")
    elseif(name MATCHES "\\.scr$")
        string(APPEND SYSTEM_FILES "${component}")
    else()
        string(APPEND PROGRAM_FILES "${component}")
    endif()
    string(APPEND COMPONENT_REFS "      <ComponentRef Id=\"${id}\"/>\n")
endforeach()
if(NOT "tevrin.exe" IN_LIST everything)
    message(FATAL_ERROR "windows-msi: no tevrin.exe in ${STAGE}")
endif()
string(REGEX REPLACE "\n$" "" PROGRAM_FILES "${PROGRAM_FILES}")
string(REGEX REPLACE "\n$" "" LICENCE_FILES "${LICENCE_FILES}")
string(REGEX REPLACE "\n$" "" SYSTEM_FILES "${SYSTEM_FILES}")
string(REGEX REPLACE "\n$" "" COMPONENT_REFS "${COMPONENT_REFS}")

configure_file(${WXS} ${work}/tevrin.wxs @ONLY)
file(REMOVE ${MSI})
# The cabinet's dates are local times: make them UTC's.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${WIXL} -a x64 -o ${MSI} tevrin.wxs
    WORKING_DIRECTORY ${work}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PYTHON} ${PIN} ${MSI} $ENV{SOURCE_DATE_EPOCH} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${msi_name}.msi: ${everything}")
