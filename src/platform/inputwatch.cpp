#include "platform/inputwatch.h"
