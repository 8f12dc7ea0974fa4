# Run by the install: the desktop entry with its Exec naming the installed
# start by its full path under the prefix the install is run with.
# VX_ENTRY_BINDIR (relative to the prefix, or absolute), VX_ENTRY_IN and
# VX_ENTRY_OUT are set by the install rule that includes this.
set(start "${VX_ENTRY_BINDIR}")
if(NOT IS_ABSOLUTE "${start}")
  set(start "${CMAKE_INSTALL_PREFIX}/${start}")
endif()
cmake_path(NORMAL_PATH start)
string(APPEND start "/vextara-start")
# A path with a reserved character is quoted as the Exec key asks, with
# " ` $ and \ escaped inside the quotes; then, as in every string value of
# a desktop entry, each \ is written twice, and % (the key's field codes)
# is written twice.
string(REGEX MATCH "[] \t\n\"'\\><~|&;$*?#()`[]" reserved "${start}")
if(reserved)
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" start "${start}")
  set(start "\"${start}\"")
endif()
string(REPLACE "\\" "\\\\" start "${start}")
string(REPLACE "%" "%%" start "${start}")
set(VX_START_EXEC "${start}")
configure_file("${VX_ENTRY_IN}" "${VX_ENTRY_OUT}" @ONLY)
