# Writes the loader's menu (MENU.INC, included by DOSPACK.ASM) from the
# program catalogue, so that the floppy's menu lists what the pack holds:
#
#   cmake -DCATALOGUE=programs.tsv -DVERSION_FILE=VERSION -DOUT=MENU.INC -P menu.cmake
#
# The catalogue is read by cmake/Catalogue.cmake, with its checks. For
# each program: its name in the directory's 8.3 form (11 bytes, blank
# padded), its DOS name, how it ends, and its about line wrapped at 74
# columns for the menu's indented block. Texts go out as byte values, so no
# character of the catalogue needs quoting for nasm. The screen is plain
# ASCII: the multiplication sign becomes an x, and any other character
# outside printable ASCII stops the build.
cmake_minimum_required(VERSION 3.20)    # the policies of the build, in script mode
set(width 74)
set(max_lines 17)   # rows the menu gives the programs' entries

file(READ ${VERSION_FILE} version)
string(STRIP "${version}" version)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Catalogue.cmake)
dos_read_catalogue(${CATALOGUE})

function(bytes out text)
    string(REPLACE "@SEMICOLON@" ";" text "${text}")
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
    set(${out} "${hex}0" PARENT_SCOPE)
endfunction()

set(body "")
set(table "")
set(count 0)
set(used 0)
foreach(name IN LISTS DOS_PROGRAMS)
    set(dos "${DOS_NAME_${name}}")
    set(ends "${DOS_ENDS_${name}}")
    # CMake's lists split at semicolons, which an about line may hold:
    # they stand as @SEMICOLON@ until the bytes are written.
    string(REPLACE ";" "@SEMICOLON@" about "${DOS_ABOUT_${name}}")
    string(REPLACE "×" "x" about "${about}")
    # The catalogue's DOS names are 1 to 8 characters and .COM.
    string(REGEX REPLACE "\\.COM$" "        " base "${dos}")
    string(SUBSTRING "${base}" 0 8 base)
    if(about MATCHES "[^ -~]" OR ends MATCHES "[^ -~]")
        message(FATAL_ERROR "${CATALOGUE}: ${dos}: a character outside printable ASCII, which the menu cannot show")
    endif()
    if(ends STREQUAL "any")
        set(ends_text "any key ends it")
    else()
        set(ends_text "${ends} ends it")
    endif()
    # The about line, word by word, into lines of at most ${width}.
    string(REPLACE " " ";" words "${about}")
    set(wrapped "")
    set(current "")
    set(rows 1)
    foreach(word IN LISTS words)
        if(word STREQUAL "")
            continue()
        endif()
        string(REPLACE "@SEMICOLON@" ";" plain "${current} ${word}")
        string(LENGTH "${plain}" len)
        if(current STREQUAL "")
            set(current "${word}")
        elseif(len GREATER width)
            string(APPEND wrapped "${current}\n")
            set(current "${word}")
            math(EXPR rows "${rows} + 1")
        else()
            string(APPEND current " ${word}")
        endif()
    endforeach()
    string(APPEND wrapped "${current}")
    math(EXPR used "${used} + ${rows} + 2")
    math(EXPR count "${count} + 1")
    bytes(fat_bytes "${base}COM")
    string(REGEX REPLACE ",0$" "" fat_bytes "${fat_bytes}")
    bytes(dos_bytes "${dos}")
    bytes(ends_bytes "${ends_text}")
    bytes(about_bytes "${wrapped}")
    string(APPEND body
        "program_${count}_fat   db ${fat_bytes}\n"
        "program_${count}_dos   db ${dos_bytes}\n"
        "program_${count}_ends  db ${ends_bytes}\n"
        "program_${count}_about db ${about_bytes}\n")
    string(APPEND table "        dw program_${count}_fat, program_${count}_dos, program_${count}_ends, program_${count}_about\n")
endforeach()

if(count EQUAL 0)
    message(FATAL_ERROR "${CATALOGUE}: no programs")
endif()
if(count GREATER 9 OR used GREATER max_lines)
    message(FATAL_ERROR "${CATALOGUE}: ${count} programs take ${used} rows; the menu has room for ${max_lines} rows and at most 9 programs (keys 1 to 9)")
endif()

bytes(version_bytes "${version}")
file(WRITE ${OUT}.tmp
    "; Made by loader/menu.cmake from the program catalogue: do not edit.\n"
    "PROGRAM_COUNT equ ${count}\n"
    "PROGRAM_ENTRY equ 8                     ; bytes per entry of program_table\n"
    "pack_version  db ${version_bytes}\n"
    "program_table:\n${table}"
    "${body}")
# Rewritten only when it changes, so that nasm runs again only then.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
