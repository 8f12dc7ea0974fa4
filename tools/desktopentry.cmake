# Run by the install: the desktop entry, written straight into its place,
# with its Exec naming the installed start by its full path under the
# prefix the install is run with.  VX_ENTRY_BINDIR and VX_ENTRY_DATADIR
# (relative to the prefix, or absolute) and VX_ENTRY_IN are set by the
# install rule that includes this.
function(vx_underprefix dir out)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  cmake_path(NORMAL_PATH dir)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

vx_underprefix("${VX_ENTRY_BINDIR}" start)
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

# Made here rather than in the build tree, which the install may not be
# allowed to write to; listed in the install's manifest as a file installed
# by the usual rules is.
vx_underprefix("${VX_ENTRY_DATADIR}/applications" entries)
set(entry "${entries}/vextara.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${VX_ENTRY_IN}" "$ENV{DESTDIR}${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
