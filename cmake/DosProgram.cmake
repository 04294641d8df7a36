# Real-mode DOS programs built with the host's g++ in -m16 mode, linked by
# our own script into flat .COM images (origin 100h). The ELF is kept beside
# the .COM for objdump -d -m i8086 (with -g, which changes no code, it also
# has the line table: objdump -l, bench/parts.js).
#
# Built for size, each program within 1 KiB:
# - -Oz, and -flto, which inlines across the seam between the console and
#   the backend (the primitives are small functions in bios.cpp) and drops
#   what no path of the program reaches;
# - 16-bit calls and returns: -m16 makes the assembler emit every CALL and
#   RET as 32-bit (66h CALL rel32, 66h RET), 6 and 2 bytes where 3 and 1 do.
#   cmake/as16/as, the assembler the compiler finds first through -B, turns
#   the compiler's .code16gcc into .code16, which differs only there. This
#   holds as long as no argument is passed on the stack (regparm=3: no
#   function of the DOS build takes more than three) and the compiled code
#   makes no indirect call (a 32-bit one; call_routine in backend.h makes
#   them), and every asm routine called from it returns with RETW.
# - EBX and EDI call-clobbered, like EAX ECX EDX (-fcall-used-*), and no
#   caller keeping a call-clobbered register across a call in it
#   (-fno-caller-saves): a function that uses them then has no PUSH and POP
#   of them (4 bytes each), which outweighs the few callers that now keep a
#   value elsewhere (ESI too made the files larger). Every asm routine and
#   asm statement says what it changes, so nothing else relies on EBX and
#   EDI being kept (call_routine, backend.h, names them);
# - -fno-ipa-reference: the compiler no longer keeps a global's value in a
#   register across a call that does not touch it, which takes a register
#   kept over the call (and its PUSH and POP) for a load of 3-4 bytes.
set(DOS_AS16 -B${CMAKE_SOURCE_DIR}/cmake/as16/)
set(DOS_REGISTERS -fcall-used-ebx -fcall-used-edi -fno-caller-saves -fno-ipa-reference)
set(DOS_COMPILE_OPTIONS
    -Oz -flto -g ${DOS_AS16} ${DOS_REGISTERS} -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2
    -malign-data=abi -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-pic -fno-pie -fno-stack-protector
    -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fomit-frame-pointer -ffunction-sections -fdata-sections
    --param=min-pagesize=0 -Wall -Wextra)

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/com.ld)

set(DOS_PLATFORM_SOURCES
    ${CMAKE_SOURCE_DIR}/platform/dos/startup.S
    ${CMAKE_SOURCE_DIR}/platform/dos/runtime.cpp
    ${CMAKE_SOURCE_DIR}/platform/dos/bios.cpp
    ${CMAKE_SOURCE_DIR}/platform/console.cpp
    ${CMAKE_SOURCE_DIR}/platform/mouse.cpp
    ${CMAKE_SOURCE_DIR}/platform/random.cpp)

find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

# The program catalogue: one program a line, name, DOS name, the key that
# ends it and what it does, tab-separated; # starts a comment.
set(DOS_CATALOGUE ${CMAKE_SOURCE_DIR}/programs.tsv)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOS_CATALOGUE})
file(READ ${DOS_CATALOGUE} _dos_catalogue)
# Only the first two fields count here: a ; in the others must not split
# the list of lines.
string(REPLACE ";" "," _dos_catalogue "${_dos_catalogue}")
string(REPLACE "\n" ";" _dos_catalogue "${_dos_catalogue}")
set(DOS_PROGRAMS)
foreach(line IN LISTS _dos_catalogue)
    string(REGEX REPLACE "\r$" "" line "${line}")
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z][a-z0-9_]*)\t([A-Z0-9_]+\.COM)\t[^\t]+\t[^\t]+$")
        message(FATAL_ERROR "${DOS_CATALOGUE}: cannot read the line \"${line}\"")
    endif()
    list(APPEND DOS_PROGRAMS ${CMAKE_MATCH_1})
    set(DOS_NAME_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# All the .COM files of the catalogue.
add_custom_target(dos_programs)

# add_dos_program(name sources...): builds <name>_dos into the catalogue's
# DOS name and sets <NAME>_SOURCES (sources from the top of the tree).
function(add_dos_program name)
    if(NOT DEFINED DOS_NAME_${name})
        message(FATAL_ERROR "add_dos_program(${name}): ${name} is not in ${DOS_CATALOGUE}")
    endif()
    set(dosname ${DOS_NAME_${name}})
    string(TOUPPER ${name} upper)
    set(${upper}_SOURCES ${ARGN} PARENT_SCOPE)
    set(elf ${name}_dos)
    add_executable(${elf} ${ARGN} ${DOS_PLATFORM_SOURCES})
    target_compile_options(${elf} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_COMPILE_OPTIONS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16 -g>)
    target_include_directories(${elf} PRIVATE
        ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/platform/dos)
    target_link_options(${elf} PRIVATE
        -m16 -Oz -flto ${DOS_AS16} ${DOS_REGISTERS} -nostdlib -static -no-pie
        -Wl,-m,elf_i386 -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections
        -Wl,--build-id=none -Wl,--orphan-handling=warn -Wl,--no-warn-rwx-segments)
    set_target_properties(${elf} PROPERTIES
        OUTPUT_NAME ${name}.elf LINK_DEPENDS ${DOS_LINKER_SCRIPT})
    add_custom_command(TARGET ${elf} POST_BUILD
        COMMAND ${DOS_OBJCOPY} -O binary $<TARGET_FILE:${elf}> ${CMAKE_BINARY_DIR}/${dosname}
        COMMENT "Making ${dosname}")
    add_dependencies(dos_programs ${elf})
endfunction()

# Every program of the catalogue has its build line.
function(check_dos_programs)
    foreach(name IN LISTS DOS_PROGRAMS)
        if(NOT TARGET ${name}_dos)
            message(FATAL_ERROR "${name} is in ${DOS_CATALOGUE} but has no add_dos_program line")
        endif()
    endforeach()
endfunction()
