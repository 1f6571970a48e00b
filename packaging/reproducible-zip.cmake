# Run by cpack once it has made a zip: makes it again from the same staged
# files with Info-ZIP's zip, the members in the order of their names, each
# dated SOURCE_DATE_EPOCH in UTC and with no owner or other times, so that two
# builds of one commit give the same zip. Without zip the package stays as
# cpack made it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.zip$" OR NOT CPACK_FORMCHAIN_ZIP)
        continue()
    endif()
    get_filename_component(staging ${package} DIRECTORY)
    get_filename_component(top ${package} NAME_WLE)
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${staging} ${staging}/${top}/*)
    execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${members}
                    WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${package})
    set(ENV{TZ} UTC)
    execute_process(COMMAND ${CPACK_FORMCHAIN_ZIP} -X -D -q -9 ${package} ${members}
                    WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
