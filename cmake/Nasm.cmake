# Flat .COM files assembled with nasm: the emulator layer's probe and the
# end-to-end tests' fixtures, into one folder the headless runs look in
# (build/emulator/bin, EMULATOR_OUT/bin for the JavaScript side).
#
# add_nasm_coms(TARGET SOURCE...): NAME.COM for each NAME.ASM, made by the
# target TARGET; in every build when the tests are on and nasm is there
# (test.sh installs it), otherwise only when asked for (cmake --build build
# --target TARGET), when a nasm missing fails the build by that name.
find_program(NASM_EXECUTABLE nasm)
set(NASM_COMMAND nasm)
if(NASM_EXECUTABLE)
    set(NASM_COMMAND ${NASM_EXECUTABLE})
endif()
set(NASM_COM_DIR ${CMAKE_BINARY_DIR}/emulator/bin)
# What the sources %include, from the top of the tree (nasm -i).
set(NASM_INCLUDES ${CMAKE_SOURCE_DIR}/emulator/probe/cmdline.inc)

function(add_nasm_coms target)
    set(outputs)
    foreach(source IN LISTS ARGN)
        get_filename_component(input ${source} ABSOLUTE)
        get_filename_component(name ${source} NAME_WE)
        string(TOUPPER ${name} name)
        set(output ${NASM_COM_DIR}/${name}.COM)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${NASM_COM_DIR}
            COMMAND ${NASM_COMMAND} -f bin -i ${CMAKE_SOURCE_DIR}/ -o ${output} ${input}
            DEPENDS ${input} ${NASM_INCLUDES}
            COMMENT "nasm ${source}"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    set(all)
    if(DOSPACK_TESTS AND NASM_EXECUTABLE)
        set(all ALL)
    endif()
    add_custom_target(${target} ${all} DEPENDS ${outputs})
endfunction()
