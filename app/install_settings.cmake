# Installs the window's settings file and its two links, at install time: included by the
# install(CODE) in app/CMakeLists.txt, when `cmake --install` or CPack has fixed the prefix.
#
# The window reads quorvel.ini from its own directory, so the installed one lives where an
# administrator edits it, SYSCONFDIR/bchbench/quorvel.ini (/etc/bchbench for the prefix /usr, the
# package's conffile), with a link to it in the window's directory; bin/bchbench is a link to the
# window. The installed settings name the installed matrix by its full path, and keep the ROM
# listing's plain name, which the window writes in the directory it was started from.
#
# GNUInstallDirs is evaluated here for this install's prefix, not the configured one: with
# `--prefix DIR` every file lands under DIR (DIR/etc/bchbench), and only the prefix /usr puts the
# settings in /etc. DESTDIR, which CPack sets to its staging tree, is put before every path
# written; the links point where the files are after installation.
#
# In: BENCH_DEFAULT_SETTINGS  the settings file placed beside the built window
#     BENCH_WINDOW_DIR        the window's directory, relative to the prefix
#     BENCH_INSTALL_DIRS      NAME=VALUE of the configured CMAKE_INSTALL_<NAME> directories

function(bench_install_settings)
  foreach(entry IN LISTS BENCH_INSTALL_DIRS)
    string(REGEX MATCH "^([A-Z]+)=(.*)$" entry "${entry}")
    set(CMAKE_INSTALL_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
  include(GNUInstallDirs)

  set(window_dir "${CMAKE_INSTALL_PREFIX}/${BENCH_WINDOW_DIR}")
  set(settings "${CMAKE_INSTALL_FULL_SYSCONFDIR}/bchbench/quorvel.ini")
  set(matrix "${CMAKE_INSTALL_FULL_DATADIR}/bchbench/matrix.txt")

  # The default settings with the matrix's plain name replaced by the full path. file(READ)
  # gives the lines with LF ends; they are written back with the CR LF of the original.
  file(READ "${BENCH_DEFAULT_SETTINGS}" text)
  set(matrix_line "FileName=matrix.txt")
  string(FIND "${text}" "\n${matrix_line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${BENCH_DEFAULT_SETTINGS} has no line ${matrix_line} to point at the "
                        "installed matrix")
  endif()
  string(REPLACE "\n${matrix_line}\n" "\nFileName=${matrix}\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")

  message(STATUS "Installing: $ENV{DESTDIR}${settings}")
  file(WRITE "$ENV{DESTDIR}${settings}" "${text}")
  file(CHMOD "$ENV{DESTDIR}${settings}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  set(settings_link "${window_dir}/quorvel.ini")
  message(STATUS "Installing: $ENV{DESTDIR}${settings_link} -> ${settings}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${window_dir}")
  file(CREATE_LINK "${settings}" "$ENV{DESTDIR}${settings_link}" SYMBOLIC)

  set(window_link "${CMAKE_INSTALL_FULL_BINDIR}/bchbench")
  file(RELATIVE_PATH window "${CMAKE_INSTALL_FULL_BINDIR}" "${window_dir}/bchbench")
  message(STATUS "Installing: $ENV{DESTDIR}${window_link} -> ${window}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}")
  file(CREATE_LINK "${window}" "$ENV{DESTDIR}${window_link}" SYMBOLIC)

  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}" "${settings_link}" "${window_link}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

bench_install_settings()
