# cmake -DDESCRIPTION=<version.json> -DOUT_DIR=<folder> -DREADME=<README.txt.in>
#       -P packaging/win32/package_files.cmake
#
# The parts of the Windows packages that come from the version description
# (assets/version.json, the same description the program's version resource is made from), so
# no name or version is typed a second time:
#   OUT_DIR/version.txt   the product version, a.b.c.d, for the package file names;
#   OUT_DIR/version.nsh   !defines for the installer (quavik.nsi): QUAVIK_VERSION,
#                         QUAVIK_PRODUCT_NAME, QUAVIK_COMPANY, QUAVIK_COPYRIGHT,
#                         QUAVIK_DESCRIPTION;
#   OUT_DIR/README.txt    README from the template README, its @NAME@ filled in, with CR LF
#                         line ends (UTF-8 with a byte-order mark, as the template has it).
cmake_minimum_required(VERSION 3.25)

foreach(argument DESCRIPTION OUT_DIR README)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "package_files: ${argument} is required")
  endif()
endforeach()

file(READ "${DESCRIPTION}" json)
macro(_pf_json out)
  string(JSON ${out} ERROR_VARIABLE _pf_error GET "${json}" ${ARGN})
  if(_pf_error)
    message(FATAL_ERROR "package_files: ${DESCRIPTION}: ${_pf_error}")
  endif()
endmacro()

# The strings of the first string table (the program's one language), by key.
string(JSON string_count ERROR_VARIABLE error LENGTH "${json}" string_tables 0 strings)
if(error)
  message(FATAL_ERROR "package_files: ${DESCRIPTION}: ${error}")
endif()
math(EXPR last "${string_count} - 1")
foreach(i RANGE ${last})
  _pf_json(key string_tables 0 strings ${i} key)
  _pf_json(value string_tables 0 strings ${i} value)
  set("string_${key}" "${value}")
endforeach()
foreach(key ProductName ProductVersion CompanyName LegalCopyright FileDescription)
  if(NOT DEFINED "string_${key}" OR "${string_${key}}" STREQUAL "")
    message(FATAL_ERROR "package_files: ${DESCRIPTION} has no string \"${key}\"")
  endif()
endforeach()

# The packages carry the product version; the fixed part and the string must agree, or the
# package would be named after another version than the one the program reports.
_pf_json(version fixed product_version)
if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "package_files: product_version \"${version}\" is not a version a.b.c.d")
endif()
if(NOT version STREQUAL string_ProductVersion)
  message(FATAL_ERROR "package_files: product_version \"${version}\" and the string "
                      "ProductVersion \"${string_ProductVersion}\" differ")
endif()

# A value as an NSIS string between double quotes: $ and " escaped. NSIS's preprocessor reads
# "$\r", "$\n", "$\t", "${...}" and "$%...%" on every line, escaped or not, so a value that holds
# them (or a line break) cannot be carried unchanged and is refused.
function(_pf_nsis out text)
  if(text MATCHES "[\r\n]" OR text MATCHES "\\$[\\\\{%]")
    message(FATAL_ERROR "package_files: \"${text}\" holds a line break or one of $\\ \${ $% "
                        "(NSIS would read them as escapes, defines or variables)")
  endif()
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "\"" "$\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(nsh "; Generated from ${DESCRIPTION} by package_files.cmake; do not edit.\n")
foreach(pair "VERSION;version" "PRODUCT_NAME;string_ProductName"
             "COMPANY;string_CompanyName" "COPYRIGHT;string_LegalCopyright"
             "DESCRIPTION;string_FileDescription")
  list(GET pair 0 name)
  list(GET pair 1 variable)
  _pf_nsis(quoted "${${variable}}")
  string(APPEND nsh "!define QUAVIK_${name} ${quoted}\n")
endforeach()

file(MAKE_DIRECTORY "${OUT_DIR}")
file(WRITE "${OUT_DIR}/version.txt" "${version}\n")
file(WRITE "${OUT_DIR}/version.nsh" "${nsh}")

set(PRODUCT_NAME "${string_ProductName}")
set(VERSION "${version}")
set(COMPANY "${string_CompanyName}")
set(COPYRIGHT "${string_LegalCopyright}")
configure_file("${README}" "${OUT_DIR}/README.txt" @ONLY NEWLINE_STYLE CRLF)
