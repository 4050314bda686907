#pragma once

#include <QString>

#include <exception>

// The one error shown to users: its text is a finished sentence and is shown unchanged. `Limit` marks the
// hosted service's refusal once the free daily allowance is used up, which the run shows as its own notice.
class AppError : public std::exception
{
public:
    enum class Kind { Message, Limit };

    [[nodiscard]] static AppError message(QString text) { return {Kind::Message, std::move(text)}; }
    [[nodiscard]] static AppError limit(QString text) { return {Kind::Limit, std::move(text)}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] bool isLimit() const noexcept { return m_kind == Kind::Limit; }
    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

    friend bool operator==(const AppError &a, const AppError &b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text;
    }

    // The text every transport failure reads as, whatever its cause.
    [[nodiscard]] static QString connectionText();

private:
    AppError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    QByteArray m_utf8;
};

// The text to show for any failure: an AppError's own text, or the description of anything else.
[[nodiscard]] QString describeError(const std::exception &error);
