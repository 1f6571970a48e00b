# Read by cpack as it makes each package: the one date of every time in it,
# unless the caller of cpack gives one.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FORMCHAIN_SOURCE_DATE_EPOCH})
endif()
