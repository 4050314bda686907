#pragma once

#include <QLoggingCategory>

// The file tools' logging category, "scrivlo.files". Lines never carry the user's text.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
