#include "platform/hotkeygrabber.h"
