# `make install`: a self-contained version folder <prefix>/lib/quillmar/<version>/ and the launcher
# <prefix>/bin/quillmar, a link that names the current version and is switched by one rename, so
# the updater can put a new version beside the running one. Plus the desktop entry and the icons.
set(QUILLMAR_VERSION_FOLDER "lib/quillmar/${PROJECT_VERSION}")
install(TARGETS quillmar RUNTIME DESTINATION "${QUILLMAR_VERSION_FOLDER}/bin")
# The portable whisper build's shared libraries and its CPU modules, one per instruction-set level,
# inside the version folder, so an update archive carries them with the program.
if(QUILLMAR_WHISPER_LIBRARIES)
    set_target_properties(quillmar PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS ${QUILLMAR_WHISPER_LIBRARIES} LIBRARY DESTINATION "${QUILLMAR_VERSION_FOLDER}/lib" NAMELINK_SKIP)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/com.marrowgate.quillmar.svg"
        DESTINATION share/icons/hicolor/scalable/apps)
# The tray item's symbolic icons, which a StatusNotifierItem host looks up by name and recolours.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/icons/hicolor/scalable/status/"
        DESTINATION share/icons/hicolor/scalable/status FILES_MATCHING PATTERN "*-symbolic.svg")
install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${root}/bin\")
    file(REMOVE \"\${root}/bin/quillmar.new\")
    file(CREATE_LINK \"../${QUILLMAR_VERSION_FOLDER}/bin/quillmar\" \"\${root}/bin/quillmar.new\" SYMBOLIC)
    file(RENAME \"\${root}/bin/quillmar.new\" \"\${root}/bin/quillmar\")
    message(STATUS \"Launcher: \${root}/bin/quillmar -> ../${QUILLMAR_VERSION_FOLDER}/bin/quillmar\")
    # The menu starts the launcher by its full path: the desktop's PATH may lack <prefix>/bin.
    file(READ \"${PROJECT_SOURCE_DIR}/resources/desktop/com.marrowgate.quillmar.desktop.in\" entry)
    string(REPLACE \"@LAUNCHER@\" \"\${CMAKE_INSTALL_PREFIX}/bin/quillmar\" entry \"\${entry}\")
    file(WRITE \"\${root}/share/applications/com.marrowgate.quillmar.desktop\" \"\${entry}\")
    message(STATUS \"Desktop entry: \${root}/share/applications/com.marrowgate.quillmar.desktop\")
")
