# Installs the window's settings file and its two links, at install time: included by the
# install(CODE) in app/CMakeLists.txt, when `cmake --install` or CPack has fixed the prefix.
#
# The window reads quorvel.ini from its own directory, so the installed one lives where an
# administrator edits it, SYSCONFDIR/bchbench/quorvel.ini (/etc/bchbench for the prefix /usr, the
# package's conffile), with a link to it in the window's directory. The installed settings keep
# the plain names matrix.txt and rom.asm, which the window takes in the directory it was started
# from: bin/bchbench is a launcher (bchbench-launcher.sh.in) that starts it in a directory of the
# user's own holding those two names, the matrix a link to the installed reference matrix or to
# the user's file.
#
# GNUInstallDirs is evaluated here for this install's prefix, not the configured one: with
# `--prefix DIR` every file lands under DIR (DIR/etc/bchbench), and only the prefix /usr puts the
# settings in /etc. DESTDIR, which CPack sets to its staging tree, is put before every path
# written; the links point where the files are after installation.
#
# In: BENCH_DEFAULT_SETTINGS  the settings file placed beside the built window
#     BENCH_WINDOW_DIR        the window's directory, relative to the prefix
#     BENCH_INSTALL_DIRS      NAME=VALUE of the configured CMAKE_INSTALL_<NAME> directories
#     BENCH_LAUNCHER          the launcher's template
#     BENCH_VERSION           the version the launcher prints

function(bench_install_settings)
  foreach(entry IN LISTS BENCH_INSTALL_DIRS)
    string(REGEX MATCH "^([A-Z]+)=(.*)$" entry "${entry}")
    set(CMAKE_INSTALL_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
  include(GNUInstallDirs)

  set(window_dir "${CMAKE_INSTALL_PREFIX}/${BENCH_WINDOW_DIR}")
  set(settings "${CMAKE_INSTALL_FULL_SYSCONFDIR}/bchbench/quorvel.ini")
  set(matrix "${CMAKE_INSTALL_FULL_DATADIR}/bchbench/matrix.txt")

  # The default settings as they are: both names relative, taken in the directory the launcher
  # starts the window from. file(READ) gives the lines with LF ends; they are written back with
  # the CR LF of the original.
  file(READ "${BENCH_DEFAULT_SETTINGS}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")

  message(STATUS "Installing: $ENV{DESTDIR}${settings}")
  file(WRITE "$ENV{DESTDIR}${settings}" "${text}")
  file(CHMOD "$ENV{DESTDIR}${settings}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  set(settings_link "${window_dir}/quorvel.ini")
  message(STATUS "Installing: $ENV{DESTDIR}${settings_link} -> ${settings}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${window_dir}")
  file(CREATE_LINK "${settings}" "$ENV{DESTDIR}${settings_link}" SYMBOLIC)

  # bin/bchbench, the launcher, with this install's paths of the window and the matrix.
  set(BENCH_WINDOW "${window_dir}/bchbench")
  set(BENCH_MATRIX "${matrix}")
  set(launcher "${CMAKE_INSTALL_FULL_BINDIR}/bchbench")
  message(STATUS "Installing: $ENV{DESTDIR}${launcher}")
  configure_file("${BENCH_LAUNCHER}" "$ENV{DESTDIR}${launcher}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)

  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}" "${settings_link}" "${launcher}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

bench_install_settings()
