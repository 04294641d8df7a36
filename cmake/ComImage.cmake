# The .COM image of a linked DOS program (cmake -P, after the link):
#   cmake -DOBJCOPY=objcopy -DELF=prog.elf -DCOM=PROG.COM -DLIMIT=992 -P ComImage.cmake
# The flat binary of the ELF, refused (no .COM, and the ELF removed, so the
# next build links again) when it is over LIMIT bytes; otherwise its size
# and the bytes left are said.
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM}.part RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${COM}.part ${ELF})
    message(FATAL_ERROR "objcopy could not make ${COM} from ${ELF}")
endif()
file(SIZE ${COM}.part size)
get_filename_component(name ${COM} NAME)
if(size GREATER LIMIT)
    file(REMOVE ${COM}.part ${COM} ${ELF})
    math(EXPR over "${size} - ${LIMIT}")
    message(FATAL_ERROR "${name} would be ${size} bytes, ${over} over the ${LIMIT} a program may have")
endif()
file(RENAME ${COM}.part ${COM})
math(EXPR left "${LIMIT} - ${size}")
message(STATUS "${name}: ${size} bytes, ${left} left of the ${LIMIT} a program may have")
