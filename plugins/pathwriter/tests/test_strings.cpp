// The string table of the test programs: the model's own texts.
#include "plugins/pathwriter/strings.h"

AXIOTUNE_STRING_TABLE("PathWriter", pathwriter::PathWriterStrings())
