# The emulator cores (emulator/cores.json, described in emulator/cores.js),
# read for the build: EMULATOR_CORES, their ids in the list's order, for
# the test entries made once per core.
get_filename_component(_cores_file ${CMAKE_CURRENT_LIST_DIR}/../emulator/cores.json ABSOLUTE)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cores_file})
file(READ ${_cores_file} _cores_json)
string(JSON _cores_count LENGTH "${_cores_json}" cores)
set(EMULATOR_CORES)
math(EXPR _cores_last "${_cores_count} - 1")
foreach(i RANGE ${_cores_last})
    string(JSON _core_id GET "${_cores_json}" cores ${i} id)
    list(APPEND EMULATOR_CORES ${_core_id})
endforeach()
