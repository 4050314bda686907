#pragma once

#include <QCoro/QCoroTask>
#include <QString>

struct RunResult
{
    QString output; // cleaned
    qint64 tokens = 0;
    qint64 secondsSaved = 0;
};

// Whatever turns an instruction and a text into the rewritten text.
class PromptRunner
{
public:
    virtual ~PromptRunner() = default;
    // Throws AppError with the text to show.
    [[nodiscard]] virtual QCoro::Task<RunResult> run(QString instruction, QString text) = 0;
};
