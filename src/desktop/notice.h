#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// What a notice is about, by name in QML ("NoticeKind.Error"). A namespace of its own: value types
// cannot carry an upper-case QML name, so their enums would not be reachable.
namespace NoticeKind {
Q_NAMESPACE
QML_ELEMENT

enum class Kind { None, Info, Error, Limit };
Q_ENUM_NS(Kind)
} // namespace NoticeKind

// The message the sidebar shows: nothing, a piece of information, an error, or the daily limit (which
// offers the switch to an own key).
struct Notice
{
    Q_GADGET
    QML_VALUE_TYPE(notice)
    Q_PROPERTY(NoticeKind::Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    using Kind = NoticeKind::Kind;

    Kind kind = Kind::None;
    QString text;

    [[nodiscard]] static Notice info(QString text) { return {Kind::Info, std::move(text)}; }
    [[nodiscard]] static Notice error(QString text) { return {Kind::Error, std::move(text)}; }
    [[nodiscard]] static Notice limit(QString text) { return {Kind::Limit, std::move(text)}; }
    friend bool operator==(const Notice &, const Notice &) = default;
};
