#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <stdexcept>

class Services;

// The commands of the scrivlo program, for terminals and scripts. Each returns the exit status; user
// errors travel as AppError (status 1) and mistakes in the command line as UsageError (status 2).
namespace Commands {

class UsageError : public std::runtime_error
{
public:
    UsageError(const QString &message, QString usage)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_usage(std::move(usage))
    { }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QString &usage() const { return m_usage; }

private:
    QString m_message;
    QString m_usage;
};

struct Io
{
    QTextStream &out;
    QTextStream &err;
    // Reads all of standard input; a secret is read without echo when input is a terminal.
    std::function<QString(const QString &prompt, bool secret)> readInput;
};

[[nodiscard]] bool exists(const QString &name);
[[nodiscard]] QString help();
[[nodiscard]] QCoro::Task<int> run(Services &services, Io io, QStringList args);

} // namespace Commands
