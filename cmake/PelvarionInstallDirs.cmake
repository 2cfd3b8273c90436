# Where an installation puts its files under its prefix, and the way from its bin folder to them:
# the installed program and server find their files from their own place, so any prefix works.
include(GNUInstallDirs)
set(PELVARION_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_DATADIR}/pelvarion/program")
set(PELVARION_INSTALL_SERVER_DIR "${CMAKE_INSTALL_DATADIR}/pelvarion/server-root")
file(RELATIVE_PATH PELVARION_PROGRAM_DIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${PELVARION_INSTALL_PROGRAM_DIR}")
file(RELATIVE_PATH PELVARION_SERVER_DIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${PELVARION_INSTALL_SERVER_DIR}")
