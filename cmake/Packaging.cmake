# Debian packages of the two programs, made by scripts/package: `scrivlo` (the app, its desktop files,
# manual and completions) and `scrivlo-server` (the server, its systemd unit and manual), installable side
# by side. Shared-library dependencies are computed by dpkg-shlibdeps; the QML modules and the Secret
# Service library and the SVG image plugin are loaded at run time, where no tool sees them, so those are
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivlo)
set(CPACK_PACKAGE_VENDOR Scrivlo)
set(CPACK_PACKAGE_CONTACT "Scrivlo <${SCRIVLO_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_VERSION "${SCRIVLO_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SCRIVLO_SERVER_URL}")
set(CPACK_COMPONENTS_ALL scrivlo scrivlo-server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_SCRIVLO_PACKAGE_NAME scrivlo)
set(CPACK_DEBIAN_SCRIVLO_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_SCRIVLO_DESCRIPTION "AI writing assistant for the Linux desktop
 Select text in any application and run one of your reusable prompts on it from
 the sidebar or a hot key; Scrivlo puts the answer in place of the selection.")
set(CPACK_DEBIAN_SCRIVLO_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qtcharts, libqt6svg6, libsecret-1-0")
set(CPACK_DEBIAN_SCRIVLO_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, at-spi2-core")

set(CPACK_DEBIAN_SCRIVLO-SERVER_PACKAGE_NAME scrivlo-server)
set(CPACK_DEBIAN_SCRIVLO-SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SCRIVLO-SERVER_DESCRIPTION "Scrivlo's own server: accounts, prompts and hosted runs
 Accounts, secure tokens, a document database and a hosted AI service with a
 daily allowance, for the Scrivlo app; any OpenAI-compatible model answers.")

include(CPack)
