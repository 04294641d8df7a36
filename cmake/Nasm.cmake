# Flat .COM files assembled with nasm: the emulator layer's probe and the
# end-to-end tests' fixtures, into one folder the headless runs look in
# (build/emulator/bin, EMULATOR_OUT/bin for the JavaScript side).
#
# add_nasm_coms(TARGET SOURCE...): NAME.COM for each NAME.ASM, made by the
# target TARGET; in every build when the tests are on (test.sh installs
# nasm), otherwise only when asked for (cmake --build build --target
# TARGET). A nasm missing when the build runs fails it by that name.
find_program(NASM_EXECUTABLE nasm)
if(NOT NASM_EXECUTABLE)
    set(NASM_EXECUTABLE nasm)
endif()
set(NASM_COM_DIR ${CMAKE_BINARY_DIR}/emulator/bin)

function(add_nasm_coms target)
    set(outputs)
    foreach(source IN LISTS ARGN)
        get_filename_component(input ${source} ABSOLUTE)
        get_filename_component(name ${source} NAME_WE)
        string(TOUPPER ${name} name)
        set(output ${NASM_COM_DIR}/${name}.COM)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${NASM_COM_DIR}
            COMMAND ${NASM_EXECUTABLE} -f bin -o ${output} ${input}
            DEPENDS ${input}
            COMMENT "nasm ${source}"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    if(DOSPACK_TESTS)
        add_custom_target(${target} ALL DEPENDS ${outputs})
    else()
        add_custom_target(${target} DEPENDS ${outputs})
    endif()
endfunction()
