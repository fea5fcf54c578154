# bch_install_man_page(PAGE COMPONENT): installs the manual page PAGE (NAME.1, relative to the
# calling folder) into MANDIR/man1 for COMPONENT, compressed as Debian ships them (gzip -n: no
# name or time stamp in the file) when gzip is there. The target NAME_man builds the compressed
# page; a target that must be installable alone depends on it.
function(bch_install_man_page page component)
  get_filename_component(name ${page} NAME)
  get_filename_component(stem ${page} NAME_WE)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  find_program(GZIP_PROGRAM gzip)
  if(GZIP_PROGRAM)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_CURRENT_BINARY_DIR}/man/${name}
      COMMAND ${GZIP_PROGRAM} -n -9 -f ${CMAKE_CURRENT_BINARY_DIR}/man/${name}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    add_custom_target(${stem}_man ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  else()
    add_custom_target(${stem}_man)
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endfunction()
