# The registration window and the two security dialogs carry their skins in the program: the Qt
# resources ":/skins/126", ":/skins/134" and ":/skins/141", which the toolkit builds before it
# looks in the skin folder.
set(ZENVO_REGISTER_SKINS ${CMAKE_CURRENT_LIST_DIR}/skins/126.xml ${CMAKE_CURRENT_LIST_DIR}/skins/134.xml
    ${CMAKE_CURRENT_LIST_DIR}/skins/141.xml)
foreach(skin ${ZENVO_REGISTER_SKINS})
  get_filename_component(number ${skin} NAME_WE)
  set_source_files_properties(${skin} PROPERTIES QT_RESOURCE_ALIAS ${number})
endforeach()
qt_add_resources(zenvo_windows zenvo_register_skins PREFIX "/skins" BASE ${CMAKE_CURRENT_LIST_DIR}/skins
                 FILES ${ZENVO_REGISTER_SKINS})
