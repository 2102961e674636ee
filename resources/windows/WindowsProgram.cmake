# Gives a Windows program the program's icon, its version information
# (product name, version, company, description in Chinese and English) and
# its application manifest through a resource script compiled by windres.
#   hc_windows_program_resources(TARGET DESCRIPTION DESCRIPTION_ZH)
function(hc_windows_program_resources target description description_zh)
  set(HC_RC_NAME ${target})
  set(HC_RC_FILE ${target}.exe)
  set(HC_RC_DESCRIPTION "${description}")
  set(HC_RC_DESCRIPTION_ZH "${description_zh}")
  set(HC_RC_ICON ${PROJECT_SOURCE_DIR}/resources/pictures/icons/app_icon.ico)
  set(HC_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.manifest.in ${HC_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${HC_RC_ICON};${HC_RC_MANIFEST}")
endfunction()
