# The .COM image of a linked DOS program (cmake -P, after the link):
#   cmake -DOBJCOPY=objcopy -DELF=prog.elf -DCOM=PROG.COM -DLIMIT=1024 -P ComImage.cmake
# The flat binary of the ELF, refused (no .COM, and the ELF removed, so the
# next build links again) when it is over LIMIT bytes.
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM}.part RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${COM}.part ${ELF})
    message(FATAL_ERROR "objcopy could not make ${COM} from ${ELF}")
endif()
file(SIZE ${COM}.part size)
if(size GREATER LIMIT)
    file(REMOVE ${COM}.part ${COM} ${ELF})
    get_filename_component(name ${COM} NAME)
    math(EXPR over "${size} - ${LIMIT}")
    message(FATAL_ERROR "${name} would be ${size} bytes, ${over} over the ${LIMIT} a program may have")
endif()
file(RENAME ${COM}.part ${COM})
