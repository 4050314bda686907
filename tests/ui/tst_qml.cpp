#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Scrivlo_UiPlugin)

QUICK_TEST_MAIN(scrivlo)
