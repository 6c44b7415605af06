# The project's version and release date, read before project() so that nothing else states
# them. The version is the product version of the version resource's description
# (assets/version.json), read as cmake/version_resource_generate.cmake reads it; the release
# date is the day that description last changed in git, which is when the version was set.
#
# Sets QUAVIK_VERSION ("1.0.0.0"), QUAVIK_RELEASE_DATE ("2026-12-11") and
# QUAVIK_RELEASE_TIME_RFC2822 ("Fri, 11 Dec 2026 12:03:07 +0000"). Outside a git checkout the
# date comes from SOURCE_DATE_EPOCH, else from the description file's time.
include_guard(GLOBAL)

set(_pv_description "${CMAKE_CURRENT_LIST_DIR}/../assets/version.json")
get_filename_component(_pv_description "${_pv_description}" ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_pv_description}")
file(READ "${_pv_description}" _pv_json)
string(JSON QUAVIK_VERSION ERROR_VARIABLE _pv_error GET "${_pv_json}" fixed product_version)
if(_pv_error OR NOT QUAVIK_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "${_pv_description}: no product version (fixed.product_version): "
                      "${_pv_error}${QUAVIK_VERSION}")
endif()

set(QUAVIK_RELEASE_DATE "")
find_program(QUAVIK_GIT git)
if(QUAVIK_GIT)
  execute_process(
    COMMAND "${QUAVIK_GIT}" log -1 "--format=%cs|%cD" -- "${_pv_description}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/.."
    OUTPUT_VARIABLE _pv_git OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _pv_git_result ERROR_QUIET)
  if(_pv_git_result EQUAL 0 AND _pv_git MATCHES "^([0-9-]+)\\|(.+)$")
    set(QUAVIK_RELEASE_DATE "${CMAKE_MATCH_1}")
    set(QUAVIK_RELEASE_TIME_RFC2822 "${CMAKE_MATCH_2}")
  endif()
endif()
if(NOT QUAVIK_RELEASE_DATE)
  # string(TIMESTAMP) honours SOURCE_DATE_EPOCH; file(TIMESTAMP) is the file's own time.
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP QUAVIK_RELEASE_DATE "%Y-%m-%d" UTC)
    string(TIMESTAMP QUAVIK_RELEASE_TIME_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
  else()
    file(TIMESTAMP "${_pv_description}" QUAVIK_RELEASE_DATE "%Y-%m-%d" UTC)
    file(TIMESTAMP "${_pv_description}" QUAVIK_RELEASE_TIME_RFC2822
         "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
endif()
