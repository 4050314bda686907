#pragma once

#include <QString>

#include <functional>

// Where a desktop portal's restore token is kept between runs (the settings file: a token is no secret, it only
// lets the same program skip a question the user already answered).
struct TokenStore
{
    std::function<QString()> read;
    std::function<void(const QString &)> write;
};
