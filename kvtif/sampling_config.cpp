// kvtif/sampling_config.cpp
#include "kvtif/sampling_items.h"
