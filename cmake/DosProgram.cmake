# Real-mode DOS programs built with the host's g++ in -m16 mode, linked by
# our own script into flat .COM images (origin 100h). The ELF is kept beside
# the .COM for objdump -d -m i8086.

set(DOS_COMPILE_OPTIONS
    -Os -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2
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
    ${CMAKE_SOURCE_DIR}/platform/random.cpp
    ${CMAKE_SOURCE_DIR}/platform/start.cpp
    ${CMAKE_SOURCE_DIR}/platform/video.cpp)

find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

# add_dos_program(name DOSNAME.COM sources...)
function(add_dos_program name dosname)
    set(elf ${name}_dos)
    add_executable(${elf} ${ARGN} ${DOS_PLATFORM_SOURCES})
    target_compile_options(${elf} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_COMPILE_OPTIONS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16>)
    target_include_directories(${elf} PRIVATE
        ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/platform/dos)
    target_link_options(${elf} PRIVATE
        -m16 -nostdlib -static -no-pie
        -Wl,-m,elf_i386 -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections
        -Wl,--build-id=none -Wl,--orphan-handling=warn -Wl,--no-warn-rwx-segments)
    set_target_properties(${elf} PROPERTIES
        OUTPUT_NAME ${name}.elf LINK_DEPENDS ${DOS_LINKER_SCRIPT})
    add_custom_command(TARGET ${elf} POST_BUILD
        COMMAND ${DOS_OBJCOPY} -O binary $<TARGET_FILE:${elf}> ${CMAKE_BINARY_DIR}/${dosname}
        COMMENT "Making ${dosname}")
endfunction()
