#pragma once

#include <QJSEngine>

class QQmlEngine;

// The one instance of T that the views see: the app builds its shared objects at start-up and hands each
// to QML here; a QML_SINGLETON's static create() then returns it instead of building another.
template<typename T>
class QmlInstance
{
public:
    static void setQmlInstance(T *instance)
    {
        s_instance = instance;
        if (instance)
            QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership); // never deleted by an engine
    }
    [[nodiscard]] static T *create(QQmlEngine *, QJSEngine *)
    {
        Q_ASSERT_X(s_instance, "QmlInstance", "a view asked for a shared object before the app set it");
        return s_instance;
    }

private:
    static inline T *s_instance = nullptr;
};
