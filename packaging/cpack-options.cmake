# Read by cpack as it makes each package.

# The one date of every time in it, unless the caller of cpack gives one.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND CPACK_FORMCHAIN_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FORMCHAIN_SOURCE_DATE_EPOCH})
endif()

# Programs linked statically depend on no package, which cpack would tell as
# if a setting were missing.
if(NOT COMMAND formchain_quiet_depends) # once, however often cpack reads this
    function(formchain_quiet_depends)
    endfunction()
    macro(message)
        if(NOT "${ARGV}" MATCHES "CPACK_DEBIAN_PACKAGE_DEPENDS not set")
            _message(${ARGV})
        endif()
    endmacro()
endif()
