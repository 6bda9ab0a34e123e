# What the repository check (scripts/check-layers.py) reads of a build beside its compile
# commands. Call repository_check_facts() at the end of the top CMakeLists.txt.
#
# CMake's file API: its code model gives every target's folder, artifacts and link line. A query
# written during configure is answered from the next generation on, so the check has CMake
# generate once more where it finds no reply.
#
# <build>/repository-check/link-items.tsv: what each target links directly, as CMake evaluates
# it (variables, helper functions and generator expressions resolved), which the code model
# gives no static, object or interface library; a line per target: name, folder, its link items
# and its interface link items.

function(repository_check_targets_in folder result)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        repository_check_targets_in(${subfolder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(repository_check_facts)
    file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/codemodel-v2 "")
    repository_check_targets_in(${CMAKE_SOURCE_DIR} targets)
    set(lines "")
    foreach(target IN LISTS targets)
        set(items "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
        set(interface "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
        string(APPEND lines "${target}\t$<TARGET_PROPERTY:${target},SOURCE_DIR>\t"
                            "$<TARGET_GENEX_EVAL:${target},${items}>\t"
                            "$<TARGET_GENEX_EVAL:${target},${interface}>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/repository-check/link-items.tsv CONTENT "${lines}")
endfunction()
