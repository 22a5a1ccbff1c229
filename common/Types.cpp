#include "common/Types.h"
