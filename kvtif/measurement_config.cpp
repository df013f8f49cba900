// kvtif/measurement_config.cpp
#include "kvtif/sampling_items.h"
