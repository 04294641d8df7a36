# Real-mode DOS programs built with the host's g++ in -m16 mode, linked by
# our own script into flat .COM images (origin 100h). The ELF is kept beside
# the .COM for objdump -d -m i8086 (with -g, which changes no code, it also
# has the line table: objdump -l, bench/parts.js; -g also writes the
# call-frame information cmake/as16/check.pl reads).
#
# Built for size, each program within 992 bytes, 32 under 1 KiB to leave it
# room to grow (DOS_IMAGE_LIMIT, checked):
# - -Oz, and -flto, which inlines across the seam between the console and
#   the backend (the primitives are small functions in bios.cpp) and drops
#   what no path of the program reaches;
# - 16-bit calls and returns: cmake/as16/as, the assembler the compiler
#   finds first through -B (DOS_AS16), under the contract that
#   cmake/as16/check.pl enforces (docs/design.md, "The 16-bit call
#   contract");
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
# The top of the tree, found from this file.
get_filename_component(DOS_TREE ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(DOS_AS16_DIR ${DOS_TREE}/cmake/as16)
set(DOS_AS16 -B${DOS_AS16_DIR}/)
set(DOS_REGISTERS -fcall-used-ebx -fcall-used-edi -fno-caller-saves -fno-ipa-reference)
set(DOS_COMPILE_OPTIONS
    -Oz -flto -g ${DOS_AS16} ${DOS_REGISTERS} -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2
    -malign-data=abi -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-pic -fno-pie -fno-stack-protector
    -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fomit-frame-pointer -ffunction-sections -fdata-sections
    --param=min-pagesize=0 -Wall -Wextra)

set(DOS_LINKER_SCRIPT ${DOS_TREE}/cmake/com.ld)

set(DOS_PLATFORM_SOURCES
    ${DOS_TREE}/platform/dos/startup.S
    ${DOS_TREE}/platform/dos/runtime.cpp
    ${DOS_TREE}/platform/dos/bios.cpp
    ${DOS_TREE}/platform/console.cpp
    ${DOS_TREE}/platform/mouse.cpp
    ${DOS_TREE}/platform/random.cpp)

find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

# What a program may take: the image (code and data, the .COM file) at most
# DOS_IMAGE_LIMIT bytes, checked after the link (cmake/ComImage.cmake),
# which says the size and the bytes left.
set(DOS_IMAGE_LIMIT 992)

# The program catalogue (programs.tsv): DOS_PROGRAMS, DOS_NAME_<name>.
include(${CMAKE_CURRENT_LIST_DIR}/Catalogue.cmake)
set(DOS_CATALOGUE ${DOS_TREE}/programs.tsv)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOS_CATALOGUE})
dos_read_catalogue(${DOS_CATALOGUE})

# All the .COM files of the catalogue.
add_custom_target(dos_programs)

# add_dos_image(name com sources...): links the sources and the platform
# into <name>.elf (target <name>_dos) and its image, the file com, refused
# over DOS_IMAGE_LIMIT bytes.
function(add_dos_image name com)
    set(elf ${name}_dos)
    add_executable(${elf} ${ARGN} ${DOS_PLATFORM_SOURCES})
    target_compile_options(${elf} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_COMPILE_OPTIONS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16 -g>)
    target_include_directories(${elf} PRIVATE
        ${DOS_TREE} ${DOS_TREE}/platform ${DOS_TREE}/platform/dos)
    target_link_options(${elf} PRIVATE
        -m16 -Oz -flto ${DOS_AS16} ${DOS_REGISTERS} -nostdlib -static -no-pie
        -Wl,-m,elf_i386 -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections
        -Wl,--build-id=none -Wl,--orphan-handling=warn -Wl,--no-warn-rwx-segments)
    # The LTO link compiles and assembles: the assembler is part of it.
    set_target_properties(${elf} PROPERTIES OUTPUT_NAME ${name}.elf
        LINK_DEPENDS "${DOS_LINKER_SCRIPT};${DOS_AS16_DIR}/as;${DOS_AS16_DIR}/check.pl")
    get_filename_component(comname ${com} NAME)
    # A link that fails leaves no .COM of an earlier one behind.
    add_custom_command(TARGET ${elf} PRE_LINK COMMAND ${CMAKE_COMMAND} -E rm -f ${com})
    add_custom_command(TARGET ${elf} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${DOS_OBJCOPY} -DELF=$<TARGET_FILE:${elf}>
            -DCOM=${com} -DLIMIT=${DOS_IMAGE_LIMIT} -P ${DOS_TREE}/cmake/ComImage.cmake
        COMMENT "Making ${comname}")
endfunction()

# add_dos_program(name sources...): builds <name>_dos into the catalogue's
# DOS name and sets <NAME>_SOURCES (sources from the top of the tree).
function(add_dos_program name)
    if(NOT DEFINED DOS_NAME_${name})
        message(FATAL_ERROR "add_dos_program(${name}): ${name} is not in ${DOS_CATALOGUE}")
    endif()
    string(TOUPPER ${name} upper)
    set(${upper}_SOURCES ${ARGN} PARENT_SCOPE)
    add_dos_image(${name} ${CMAKE_BINARY_DIR}/${DOS_NAME_${name}} ${ARGN})
    add_dependencies(dos_programs ${name}_dos)
endfunction()

# Every program of the catalogue has its build line.
function(check_dos_programs)
    foreach(name IN LISTS DOS_PROGRAMS)
        if(NOT TARGET ${name}_dos)
            message(FATAL_ERROR "${name} is in ${DOS_CATALOGUE} but has no add_dos_program line")
        endif()
    endforeach()
endfunction()
