#pragma once

#include <QLoggingCategory>

// The platform layer's logging category ("scrivlo.platform"); see core/log.h for the others.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
