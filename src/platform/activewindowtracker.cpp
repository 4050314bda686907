#include "platform/activewindowtracker.h"
