# Run by `cmake --install`: writes the desktop entry with the program's path under the prefix of this
# installation (`--prefix` sets CMAKE_INSTALL_PREFIX only now, not when the build was configured).
# Needs PELVARION_DESKTOP_TEMPLATE, PELVARION_INSTALL_BINDIR and PELVARION_INSTALL_APPLICATIONS_DIR.

function(pelvarion_installed out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The command line of Exec: a path with a space or a character the desktop's command line reserves
# is quoted, with \ " ` $ escaped inside the quotes; then the entry's own string escape doubles every
# \. A % is always doubled, as Exec's field codes would take it otherwise.
function(pelvarion_desktop_exec out program)
  if(program MATCHES "[\n\r]")
    message(FATAL_ERROR "A desktop entry cannot start a program whose path holds a line break: ${program}")
  endif()
  string(REPLACE "%" "%%" exec "${program}")
  if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
    string(REPLACE "\\" "\\\\" exec "${exec}")
  endif()
  set(${out} "${exec}" PARENT_SCOPE)
endfunction()

function(pelvarion_install_desktop_entry)
  pelvarion_installed(bin_dir "${PELVARION_INSTALL_BINDIR}")
  pelvarion_installed(applications_dir "${PELVARION_INSTALL_APPLICATIONS_DIR}")
  pelvarion_desktop_exec(PELVARION_DESKTOP_EXEC "${bin_dir}/pelvarion")
  set(entry "$ENV{DESTDIR}${applications_dir}/pelvarion.desktop")
  message(STATUS "Installing: ${entry}")
  configure_file("${PELVARION_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

pelvarion_install_desktop_entry()
