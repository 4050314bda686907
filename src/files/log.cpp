#include "files/log.h"

Q_LOGGING_CATEGORY(lcFiles, "scrivlo.files", QtInfoMsg)
